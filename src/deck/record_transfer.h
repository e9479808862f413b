// The transfer of one player record between the game and a deck file, for the deck dialogues
// and the automatic save. Nothing here writes to the screen: a failure comes back as one line.
#pragma once

#include "core/bounded_text.h"

constexpr int kReasonCapacity = 640;  // one failure line, file name included

// Starts the failure line "Cannot <verb> deck file '<name>': " in buffer; the name is shown
// as the screen would show it, cut after 255 bytes.
BoundedText StartDeckFileReason(char* buffer, int capacity, const char* verb, const char* name);

// Writes player p's record, its saved plan refreshed from the deck plan, to path (through its
// symbolic links, to the file they name): into a fresh file beside that file, synced and then
// renamed over it. A name with a control byte is refused. True when saved, and the player's
// saved plan is then refreshed too; otherwise reason holds the line that says why, and nothing
// changed. A replayed session writes no file: it gives the outcome its record holds. A recorded
// session records the outcome.
bool SaveRecordFile(const char* path, int p, char reason[kReasonCapacity]);
