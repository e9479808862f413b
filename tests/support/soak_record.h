// Around one soak session in its child process: the deck files it finds in its folder, who
// plays player 1, the record it writes, and the replay of that record, which must show the
// same screen and write no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The deck files of folder the load accepts, read once (the soak's parent reads them before
// its children start); none when folder is empty or unreadable.
const std::vector<std::vector<uint8_t>>& AcceptedSoakDecks(const std::string& folder);

// How often, in percent, the driver answers a deck question with a load.
extern int soakLoadPercent;

struct SoakSetting {
  bool computer = false;  // the computer plays player 1
  bool recorded = false;  // the record session.replay was started
};

// In the session's empty folder, made current: writes accepted decks (chosen by seed) as the
// files the driver loads (mine.dec, auto1.dec, auto2.dec), starts the record session.replay
// and, for every fifth seed, seats the computer as player 1; in another fifth of the sessions the
// driver loads decks at most deck questions.
SoakSetting PrepareSoakSession(uint64_t seed, const std::vector<std::vector<uint8_t>>& decks);

// What the replay of a session's record found.
struct SoakReplay {
  bool same = false;  // the record was read, replayed to the same screen, and wrote no file
  long loads = 0;     // deck files the session loaded, by its record
};

// Plays the record session.replay again in an empty folder of its own, as --replay plays it;
// screenHash is the FNV-1a of everything the session wrote.
SoakReplay ReplaySoakSession(const SoakSetting& setting, uint64_t screenHash);

// FNV-1a of a screen, continued over bytes.
uint64_t SoakScreenHash(uint64_t hash, const char* bytes, size_t length);
constexpr uint64_t kSoakScreenHashStart = 0xcbf29ce484222325ull;
