// Session records: what a run needs to be played again exactly, written as it is played
// (`--record FILE`) and read back (`--replay FILE`).
//
// A replay file is printable text, one item a line, each line ended by '\n':
//
//   vellumar replay 1        the format and its version
//   seed N                   the seed the session ran with, in decimal
//   option WORD              none or more: one command-line word that changes the game, in the
//                            order given (colour mode, who plays which side, thinking effort)
//   keys TEXT                none or more: the input bytes in the order the game read them,
//                            whoever typed them; a recorded game writes one line per read
//   end COUNT HASH           COUNT input bytes in all; HASH their 64-bit FNV-1a, 16 hex digits
//
// WORD and TEXT hold the printable ASCII bytes (space included) as they are, except '\', which
// is written "\\"; a line end is "\n"; every other byte is "\x" and two hex digits. Nothing may
// follow the end line. A file that breaks any of this is refused whole, before play starts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kReplayVersion = 1;
constexpr int kReplayMaxOptions = 16;            // option words one file may hold
constexpr int kReplayOptionCapacity = 255;       // bytes of one option word
constexpr size_t kReplayFileCapacity = 1 << 22;  // bytes of the largest replay file read
constexpr int kReplayProblemCapacity = 160;      // one line saying why a file was refused

// ---- Recording ---------------------------------------------------------------------------
// Creates or replaces the record at path and writes its seed and option lines. False, with
// errno saying why, when it cannot be written. Recording then goes on until RecordFinish.
bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount);

// Input bytes the game has just consumed. Kept in a fixed buffer; never allocates.
void RecordInput(const uint8_t* bytes, int length);

// Writes what the buffer holds to the file; nothing when it is empty. The console calls it
// with every flush of its output, so the file is current whenever the game waits.
void RecordFlush();

// Flushes, writes the end line and closes the file. Safe to repeat, and safe in a signal
// handler (it only formats into fixed buffers and writes).
void RecordFinish();

// A forked copy of the process that must not write into the parent's record calls this: the
// record is forgotten here without another byte written.
void RecordDetach();

// Whether a record is being written now.
bool RecordActive();

// After a failed write: the reason (errno), else 0. The record is then incomplete.
int RecordWriteError();

// Writes a whole replay file at once, from input already known (the soak's findings).
// False, with errno, when it cannot be written.
bool WriteReplayFile(const char* path, uint64_t seed, const char* const* options, int optionCount,
                     const uint8_t* input, size_t length);

// ---- Replay ------------------------------------------------------------------------------
struct Replay {
  uint64_t seed;
  int optionCount;
  const char* options[kReplayMaxOptions];  // NUL-terminated words, inside the parsed text
  const uint8_t* input;                    // the recorded input, inside the parsed text
  size_t inputLength;
};

// Checks and decodes a replay file held in text[0..length), in place: the replay's words and
// input point into text afterwards. False with a one-line reason in problem (at least
// kReplayProblemCapacity bytes) when the text is no valid replay; never reads outside it.
bool ParseReplay(char* text, size_t length, Replay* replay, char* problem);

// Reads the replay file at path into one fixed buffer and parses it; as ParseReplay. A later
// load replaces the earlier one.
bool LoadReplay(const char* path, Replay* replay, char* problem);
