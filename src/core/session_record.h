// Session records: what a run needs to be played again exactly, written as it is played
// (`--record FILE`) and read back (`--replay FILE`).
//
// A replay file is printable text, one item a line, each line ended by '\n':
//
//   vellumar replay 2        the format and its version
//   seed N                   the seed the session ran with, in decimal
//   option WORD              none or more: one command-line word that changes the game, in the
//                            order given (colour mode, who plays which side, thinking effort)
//   keys TEXT                none or more: the input bytes in the order the game read them,
//                            whoever typed them; a recorded game writes one line per read
//   load NAME                a deck-file load of the session, in order, named as typed; then
//   image TEXT               one or more: the bytes the load read, or
//   refused TEXT             the line the game showed when the load failed
//   save NAME                a deck-file save (an automatic one too), then a refused line
//                            when it failed
//   end COUNT HASH           COUNT input bytes in all; HASH the 64-bit FNV-1a of every byte of
//                            the file before this line, 16 hex digits
//
// Options come before every keys, load and save line; keys, loads and saves are in the order
// of the session. A replay takes its loads and saves from the file: it reads no deck file and
// writes none, and plays the same game wherever it runs. Version 1 files hold no load or save
// lines and HASH covers the input bytes alone; they are still played, their loads reading the
// files where they run.
//
// WORD, NAME and TEXT hold the printable ASCII bytes (space included) as they are, except '\',
// which is written "\\"; a line end is "\n"; every other byte is "\x" and two hex digits.
// Nothing may follow the end line. A file that breaks any of this is refused whole, before
// play starts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kReplayVersion = 2;                // the version written; 1 is still read
constexpr int kReplayMaxOptions = 16;            // option words one file may hold
constexpr int kReplayOptionCapacity = 255;       // bytes of one option word
constexpr size_t kReplayFileCapacity = 1 << 22;  // bytes of the largest replay file read
constexpr int kReplayProblemCapacity = 160;      // one line saying why a file was refused
constexpr int kReplayMaxFiles = 4096;            // load and save lines one file may hold
constexpr int kReplayNameCapacity = 255;         // bytes of one file name
constexpr int kReplayRefusalCapacity = 639;      // bytes of one refused line

// ---- Recording ---------------------------------------------------------------------------
// Creates the record at path, which must be a new file (a name that exists, a symbolic link
// too, is refused with EEXIST and left as it is), and writes its seed and option lines. False,
// with errno saying why, when it cannot be written. Recording then goes on until RecordFinish;
// a write that fails on the way ends the program (EndForFailedOutput).
//
// A record never grows past what a replay reads: kReplayFileCapacity bytes, its end line
// included, and kReplayMaxFiles load and save lines. The first item (a keys line, a load with
// its image or refused line, a save with its refused line) that would take it past either is
// not written: the record ends there with its end line, is closed, and records nothing more,
// while the game plays on (RecordFull). Its replay plays the session up to that point.
bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount);

// Input bytes the game has just consumed. Kept in a fixed buffer; never allocates.
void RecordInput(const uint8_t* bytes, int length);

// Whether the file with this device and inode numbers is the record being written (a save
// over it would destroy it).
bool RecordIsFile(unsigned long device, unsigned long inode);

// Writes what the buffer holds to the file; nothing when it is empty. The console calls it
// with every flush of its output, so the file is current whenever the game waits.
void RecordFlush();

// A deck-file load of the session: the bytes it read (length of them) when it succeeded, else
// the refusal line it showed (image is then ignored).
void RecordDeckLoad(const char* name, const uint8_t* image, size_t length, const char* refusal);

// A deck-file save of the session: refusal is null when it succeeded, else the line it showed.
void RecordDeckSave(const char* name, const char* refusal);

// Flushes, writes the end line and closes the file. When the record had ended early at a
// limit, says so in one line on standard error, once. Safe to repeat, and safe in a signal
// handler (it only formats into fixed buffers and writes).
void RecordFinish();

// Whether the live record ended early at a limit: it is complete up to there, and the session
// after it is not recorded. Forgotten by RecordDetach and the next RecordStart.
bool RecordFull();

// A forked copy of the process that must not write into the parent's record calls this: the
// record is forgotten here without another byte written.
void RecordDetach();

// Whether a record is being written now.
bool RecordActive();

// After a failed write: the reason (errno), else 0. The record is then incomplete.
int RecordWriteError();

// Writes a whole replay file at once, from input already known (the soak's findings), in the
// first version: its loads read the files where it is played. Replaces what path held. False,
// with errno, when it cannot be written; false with EFBIG when the input does not all fit in
// a replay file (the file then holds the input up to the first keys line that did not fit).
bool WriteReplayFile(const char* path, uint64_t seed, const char* const* options, int optionCount,
                     const uint8_t* input, size_t length);

// ---- Replay ------------------------------------------------------------------------------
// One load or save of a replayed session, inside the parsed text.
struct ReplayFile {
  bool save;             // a save; else a load
  const char* name;      // NUL-terminated, as the game was given it
  const uint8_t* image;  // what a load read; null when it was refused
  size_t imageLength;
  const char* refusal;  // NUL-terminated line shown when the transfer failed; null when it did not
};

struct Replay {
  int version;
  uint64_t seed;
  int optionCount;
  const char* options[kReplayMaxOptions];  // NUL-terminated words, inside the parsed text
  const uint8_t* input;                    // the recorded input, in this module's buffer
  size_t inputLength;
  const ReplayFile* files;  // the loads and saves in order, in this module's table
  int fileCount;
};

// Checks and decodes a replay file held in text[0..length), in place: the replay's words and
// files point into text afterwards, its input and file table into buffers of this module that
// the next parse reuses. False with a one-line reason in problem (at least
// kReplayProblemCapacity bytes) when the text is no valid replay; never reads outside it.
bool ParseReplay(char* text, size_t length, Replay* replay, char* problem);

// Reads the replay file at path into one fixed buffer and parses it; as ParseReplay. A later
// load replaces the earlier one.
bool LoadReplay(const char* path, Replay* replay, char* problem);

// ---- A replayed session's deck files -------------------------------------------------------
// From here on the session's loads and saves are the ones replay recorded (null: it is no
// replay, files are read and written again). replay must outlive the session.
void PlayFilesFromReplay(const Replay* replay);

// A replay is played: no deck file may be written.
bool ReplayingSession();

// The replay gives the outcome of every load and save (all but the first version).
bool ReplayHoldsFiles();

// The next load (save false) or save of the replay, taken when it is of that kind and name;
// null, taking nothing, when it is not (or the replay holds no files).
const ReplayFile* NextReplayFile(bool save, const char* name);

// Every load and save the replay holds has been taken (none when it holds no files).
bool ReplayFilesAllTaken();

// A first-version replay says nothing of its saves: each is kept here (the last kReplayKeptSaves
// names, up to kReplayKeptImageCapacity bytes each) for the replay's own later loads of that
// name, until the next PlayFilesFromReplay.
constexpr int kReplayKeptSaves = 8;
constexpr size_t kReplayKeptImageCapacity = 6400;
void KeepReplayedSave(const char* name, const uint8_t* image, size_t length);

// The image a replayed save of name kept, and its length; null when there is none.
const uint8_t* KeptReplayedSave(const char* name, size_t* length);
