// Session records: what a run needs to be played again exactly, written as it is played
// (kept by default, or `--record FILE`), read back (`--replay FILE`) and taken up again where
// it stopped (`--resume`).
//
// A replay file is printable text, one item a line. In the current version (3) every line ends
// with a blank and its check: 16 hex digits of the 64-bit FNV-1a of every byte of the file
// before the line and of the line's own text before the blank. So each line says what has been
// written so far; a file cut anywhere (a kill, a power cut, a full disk) holds whole, checked
// lines up to the cut, and any byte changed inside breaks the check of its line and of none
// before it.
//
//   vellumar replay 3        the format and its version
//   seed N                   the seed the session ran with, in decimal
//   game TAG K               the game's version tag, and the K option lines that follow
//   option WORD              K of them: one command-line word that changes the game, in the
//                            order given (colour mode, who plays which side, thinking effort)
//   keys TEXT                none or more: the input bytes in the order the game read them,
//                            whoever typed them; a recorded game writes one line per read
//   load NAME                a deck-file load of the session, in order, named as typed; then
//   image TEXT               one or more: the bytes the load read, or
//   refused TEXT             the line the game showed when the load failed
//   save NAME                a deck-file save (an automatic one too), then a refused line
//                            when it failed
//   think N                  the candidate the computer's search chose (-1: none), before the
//                            answer it gave; a game taken up again plays on from them
//   player P NAME            player P (0 or 1) was named NAME
//   turn N                   the game's N-th turn begins (1 for its first)
//   won P                    a game ended, won by player P
//   end COUNT HOW KEEP       COUNT input bytes in all; HOW says how the session ended: stopped
//                            (a signal, the end of input, a failed write), quit (by its last
//                            answer: the quit key, a listing's pause, another game declined)
//                            or back (its last answers taken back); KEEP the input bytes a
//                            game taken up again plays, those before the answers that ended it
//
// A file without its end line is unfinished, not damaged: it is read up to its last whole keys
// line (what follows that is done again when the game is taken up). One cut before its option
// lines are all there holds no game and is refused. A line whose check fails is refused with
// the file.
//
// Options come before every keys, load and save line; keys, loads and saves are in the order
// of the session. A replay takes its loads and saves from the file: it reads no deck file and
// writes none, and plays the same game wherever it runs.
//
// Earlier versions are still read: version 2 has no checks on its lines, no game, think,
// player, turn or won lines, and ends "end COUNT HASH", HASH the FNV-1a of every byte of the
// file before the end line; version 1 also holds no load or save lines, and its HASH covers
// the input bytes alone (its loads read the files where it runs). A file of these versions
// without its end line is refused.
//
// WORD, NAME and TEXT hold the printable ASCII bytes (space included) as they are, except '\',
// which is written "\\"; a line end is "\n"; every other byte is "\x" and two hex digits.
// Nothing may follow the end line. A file that breaks any of this is refused whole, before
// play starts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kReplayVersion = 3;                // the version written; 1 and 2 are still read
constexpr int kReplayMaxOptions = 16;            // option words one file may hold
constexpr int kReplayOptionCapacity = 255;       // bytes of one option word
constexpr size_t kReplayFileCapacity = 1 << 22;  // bytes of the largest replay file read
constexpr int kReplayProblemCapacity = 160;      // one line saying why a file was refused
constexpr int kReplayMaxFiles = 4096;            // load and save lines one file may hold
constexpr int kReplayNameCapacity = 255;         // bytes of one file name
constexpr int kReplayRefusalCapacity = 639;      // bytes of one refused line
constexpr int kReplayMaxChoices = 1 << 17;       // think lines one file may hold

// How a session's record ended (its end line), or that it has none yet.
enum RecordEnding : uint8_t {
  ENDING_NONE,     // no end line: cut, or still being written
  ENDING_STOPPED,  // a signal, the end of input, a failed write: all its input is kept
  ENDING_QUIT,     // ended by its last answer (the quit key, a listing's pause, no other game)
  ENDING_BACK,     // its last answers were taken back
};

// ---- Recording ---------------------------------------------------------------------------
// Creates the record at path, which must be a new file (a name that exists, a symbolic link
// too, is refused with EEXIST and left as it is), mode 0600, and writes its seed, game and
// option lines. False, with errno saying why, when it cannot be written. Recording then goes
// on until RecordFinish. A write that fails on the way ends the program (EndForFailedOutput)
// when failureEnds; else the record stops there, whole up to its last line, the game plays
// on, and RecordLostReason says why at the end.
//
// A record never grows past what a replay reads: kReplayFileCapacity bytes, its end line
// included, kReplayMaxFiles load and save lines and kReplayMaxChoices think lines. The first
// item (a keys line, a load with its image or refused line, a save with its refused line, a
// note) that would take it past one is not written: the record ends there with its end line,
// is closed, and records nothing more, while the game plays on (RecordFull). Its replay plays
// the session up to that point.
bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount,
                 bool failureEnds = true);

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

// Notes of the session for the list of kept games and for a game taken up again: the
// candidate a search of the computer chose, a player's name, a turn's start (the record is then
// synced to the disk, so a power cut loses at most the turn under way) and a game won by p.
void RecordChoice(int choice);
void RecordPlayerName(int p, const uint8_t* name, int length);
void RecordTurn(long turn);
void RecordGameWon(int p);

// A read of an answer begins: a record ended by its last answer keeps the input before it.
void RecordAnswerBegins();
// Input bytes consumed so far in this run, the ones played again from a record included: the
// place of an answer in the record's input.
uint64_t RecordInputPosition();

// How the end line will say the session ended, when the program ends now: by its last answer
// unless this was called with ENDING_STOPPED or ENDING_BACK (keep: the input bytes a game taken
// up again plays). Async-signal-safe.
void RecordEndsAs(RecordEnding ending, uint64_t keep = 0);

// Flushes, writes the end line, syncs and closes the file. When the record had ended early at
// a limit, says so in one line on standard error, once. Safe to repeat, and safe in a signal
// handler (it only formats into fixed buffers and writes), where it ends the record as stopped.
void RecordFinish();
void RecordFinishFromSignal();

// When the session is not kept whole (a record that could not be started or written, that
// was not to end the game): the reason (errno), else 0.
int RecordLostReason();
// The record could not be started: errno reason is told at the end.
void RecordNotStarted(int reason);

// Whether the live record ended early at a limit: it is complete up to there, and the session
// after it is not recorded. Forgotten by RecordDetach and the next RecordStart.
bool RecordFull();

// A forked copy of the process that must not write into the parent's record calls this: the
// record is forgotten here without another byte written.
void RecordDetach();

// Whether a record is being written now.
bool RecordActive();
// The path the live record was started with (or taken up from); "" when there is none.
const char* RecordPath();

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
  // Version 3 only.
  const char* gameTag;  // the version tag of the game that wrote it, inside the text
  const int* choices;   // the think lines in order, in this module's table
  int choiceCount;
  RecordEnding ending;  // how its end line says it ended; ENDING_NONE when it has none
  uint64_t keep;        // input bytes a game taken up again plays (all when it stopped)
  // Where a game taken up again writes on: the file's first resumeOffset bytes are kept (up to
  // its last keys line before the input it drops), the check chain then stands at resumeHash,
  // and the last resumeHead bytes of input come from a line cut there, to be written again.
  size_t resumeOffset;
  uint64_t resumeHash;
  size_t resumeHead;
  int resumeFileLines;
  // What the list of kept games shows, from the whole file.
  const char* names[2];  // null when the record names no such player
  long turnReached;      // the last turn begun, 0 for none
  int gamesWon[2];       // games won by player 0 and by player 1
  int lastWinner;        // the winner of the last game ended, -1 for none
  bool turnAfterWin;     // a turn began after the last game won
};

// Checks and decodes a replay file held in text[0..length), in place: the replay's words and
// files point into text afterwards, its input and file table into buffers of this module that
// the next parse reuses. False with a one-line reason in problem (at least
// kReplayProblemCapacity bytes) when the text is no valid replay; never reads outside it.
// A version 3 file is read up to its last whole keys line when it lacks its end line, and only
// up to stopAt input bytes when that is fewer (a game taken up again drops the answers after).
bool ParseReplay(char* text, size_t length, Replay* replay, char* problem,
                 uint64_t stopAt = UINT64_MAX);

// Reads the replay file at path into one fixed buffer and parses it; as ParseReplay. A later
// load replaces the earlier one.
bool LoadReplay(const char* path, Replay* replay, char* problem, uint64_t stopAt = UINT64_MAX);

// ---- Taking a game up again -----------------------------------------------------------------
// Goes on writing the record of replay (parsed with its stopAt at replay.keep) into fd, which
// holds it: nothing is written while the record is played again; once it is played (RecordGoesLive)
// the file is cut back to replay.resumeOffset and the game's input, choices and notes are
// written on from there. The record ends with its end line as any other.
void RecordResume(int fd, const char* path, const Replay& replay, bool failureEnds);
// The record played again is spent: the game plays live from here, its record written on.
void RecordGoesLive();
// While a record is played again: the next think line it holds, true, else false (the
// computer then searches again).
bool TakeRecordedChoice(int* choice);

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
