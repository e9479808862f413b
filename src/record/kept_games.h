// The kept games: every session's record in one folder of the player's state,
// $XDG_STATE_HOME/vellumar/games/ (~/.local/state/vellumar/games/ when it is unset), one file a
// session named by the time it started (UTC), so that the names sort by age. The folder keeps
// the newest kKeptGames sessions; the oldest go as a new one starts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeptGames = 100;
constexpr size_t kKeptPathCapacity = 4096;

// The games folder's path into path (kKeptPathCapacity bytes); its folders are made (mode 0700)
// when make and they are missing. False with errno when there is none to be had.
bool KeptGamesFolder(char* path, bool make);

// Starts the record of a new session in the games folder: the oldest sessions are removed so
// that, with this one, the folder holds at most kKeptGames, and the new file is made as
// --record makes one. Failures do not end the game: the record then is not kept, and the end
// of the program says so once.
void StartKeptRecord(uint64_t seed, const char* const* options, int optionCount);

// The newest unfinished session of the folder (no end line, or stopped by a signal or the end
// of its input), its path into path; false when there is none.
bool NewestUnfinishedGame(char* path);

// Writes the list of kept sessions, newest first, and the person's wins and losses against
// the computer at each level, on standard output; returns the exit status.
int ListKeptGames();
