// The transfer of one player record between the game and a deck file, for the deck dialogues
// and the automatic save. Nothing here writes to the screen: a failure comes back as one line.
#pragma once

#include <cstdint>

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
// The file is written on the side of player side (see ReadDeckFile).
bool SaveRecordFile(const char* path, int p, char reason[kReasonCapacity], int side = -1);

// The files of a player who plays at the other terminal are read and written there, through
// these (set by the connection to it); each comes back as the local operations below would.
struct RemoteDeckFiles {
  bool (*read)(const char* path, uint8_t* image, long* got, char* reason, int reasonCapacity);
  bool (*write)(const char* path, const uint8_t* image, char* reason, int reasonCapacity);
};
void SetRemoteDeckFiles(const RemoteDeckFiles* files);

// The operations on this side's files, which the other terminal runs for its own player:
// ReadDeckImage reads at most kDeckFileSize + 1 bytes of the deck file at path into image
// (*got of them), refusing what is no regular file of a deck file's size; WriteDeckImage
// writes image to path beside it and renames it over it. Each is false with a one-line reason.
bool ReadDeckImage(const char* path, uint8_t* image, long* got, char* reason, int reasonCapacity);
bool WriteDeckImage(const char* path, const uint8_t* image, char* reason, int reasonCapacity);
