// Taking back, against the computer: the person's last menu answer and everything after it go,
// and the game is taken up again from its record at the menu before.
#pragma once

#include <cstdint>

// The key that takes back, at the person's menu; no menu uses it otherwise.
constexpr int kTakeBackKey = 'U';

// The person answered a menu himself (no answer given for him), the answer starting at input
// position start (RecordInputPosition before the read): a take-back goes back to it.
void NoteMenuAnswer(uint64_t start);

// Whether a take-back can be done now: a record is being written, of no replay, and holds a
// menu answer of the person. The caller checks that a person plays against the computer.
bool TakeBackPossible();

// Ends the record before the person's last menu answer and runs the game again on it
// (--resume): the record is played up to that menu, which shows again. Never returns.
[[noreturn]] void TakeBack();
