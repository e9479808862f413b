// The transfer of one player record between the game and a deck file, for the deck dialogues
// and the automatic save. Nothing here writes to the screen: a failure comes back as one line.
#pragma once

#include "core/bounded_text.h"

constexpr int kReasonCapacity = 640;  // one failure line, file name included

// Starts the failure line "Cannot <verb> deck file '<name>': " in buffer; the name is shown
// as the screen would show it, cut after 255 bytes.
BoundedText StartDeckFileReason(char* buffer, int capacity, const char* verb, const char* name);

// Writes player p's record, its saved plan refreshed from the deck plan, to path: into a fresh
// file beside it that is synced and then renamed over it. True when saved; otherwise reason
// holds the line that says why, and whatever path held before is untouched.
bool SaveRecordFile(const char* path, int p, char reason[kReasonCapacity]);
