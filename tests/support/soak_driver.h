// The soak: whole sessions played on the in-memory console by a driver that reads each question
// the game asks and answers it, mostly as a player would (legal keys, listed card numbers) and
// sometimes as nobody should (random bytes, long lines, huge and negative numbers, broken
// UTF-8, escape sequences). Each session runs in a child process, so a crash, a sanitizer report
// or a broken invariant of the checked build ends only that session and is recorded.
#pragma once

#include <cstdint>
#include <string>

// What the driver typed in one session and what the game showed of it.
struct SoakSession {
  std::string keys;                         // every byte fed to the game, in order
  int exitCode = -1;                        // the code the game ended with
  long games = 0;                           // games played to their winner line
  long turns = 0;                           // turns finished
  long pushes = 0;                          // stack entries resolved
  long combats = 0;                         // combat damage steps dealt
  uint64_t screen = 0xcbf29ce484222325ull;  // FNV-1a of everything the game wrote
};

// Plays the session of seed in this process and returns it. The game's random generator and
// the driver's choices both follow from seed, so a session replays exactly. Stops feeding
// input (the game then ends with "Input ended.") after maxKeyBytes bytes.
SoakSession PlaySoakSession(uint64_t seed, size_t maxKeyBytes);

struct SoakFigures {
  long sessions = 0;
  long games = 0;
  long turns = 0;
  long pushes = 0;
  long combats = 0;
  long sessionsWithStack = 0;   // sessions in which at least one entry resolved
  long sessionsWithCombat = 0;  // sessions in which combat damage was dealt
  long withComputer = 0;        // sessions in which the computer played player 1
  long deckLoads = 0;           // deck files loaded (placed accepted, fuzzed ones among them)
  long replayed = 0;            // sessions whose record replayed to the same screen
  long findings = 0;            // sessions that crashed, aborted, hung, broke an invariant, or
                                // whose record replayed otherwise
  std::string firstFinding;     // the replay file of the first finding, if any
};

// Plays sessions seeds firstSeed, firstSeed + 1, ..., each in a child process and a folder of
// its own, jobs of them at a time; a child silent too long is killed. A finding writes the replay
// file soak-finding-SEED.replay (for `vellumar --replay` in an empty folder) into folder.
// Every session is recorded and its record replayed (same screen, no file written); one in
// five has the computer as player 1; the accepted deck files of deckFolder (none when empty)
// lie in each session's folder under the names the driver loads.
SoakFigures RunSoak(uint64_t firstSeed, long sessions, const std::string& folder, int jobs,
                    const std::string& deckFolder = "");
