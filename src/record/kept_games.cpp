// The games folder: where it is, the names of its sessions, keeping it to the newest ones, and
// its list with the tally against the computer.
#include "record/kept_games.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/outside_text.h"
#include "core/session_record.h"
#include "core/write_all.h"
#include "solo/options.h"

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr const char* kStateBelowHome = "/.local/state";
constexpr const char* kGamesBelowState = "/vellumar/games";
// A session's name: its start in UTC to the microsecond, "2027-01-03_03-15-42.123456.replay".
constexpr const char* kNamePattern = "dddd-dd-dd_dd-dd-dd.dddddd.replay";
constexpr size_t kNameLength = 33;
constexpr int kMostScanned = 4096;  // names of the folder looked at, at most
constexpr int kLineCapacity = 1024;

char names[kMostScanned][kNameLength + 1];
int nameOrder[kMostScanned];
int nameCount;

bool IsSessionName(const char* name) {
  if (std::strlen(name) != kNameLength) return false;
  for (size_t i = 0; i < kNameLength; ++i) {
    char want = kNamePattern[i];
    if (want == 'd' ? name[i] < '0' || name[i] > '9' : name[i] != want) return false;
  }
  return true;
}

// Makes path a folder unless it is one: mode 0700. False with errno when it is none.
bool MakeFolder(const char* path) {
  if (mkdir(path, kFolderMode) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info;
  if (stat(path, &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// Makes every folder of path from the one after base on.
bool MakeFolders(char* path, size_t base) {
  for (size_t i = base + 1; path[i] != '\0'; ++i) {
    if (path[i] != '/') continue;
    path[i] = '\0';
    bool made = MakeFolder(path);
    path[i] = '/';
    if (!made) return false;
  }
  return MakeFolder(path);
}

// Reads the session names of folder into names, oldest first (the names sort by age).
void ScanSessions(const char* folder) {
  nameCount = 0;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  for (struct dirent* entry = readdir(dir); entry != nullptr && nameCount < kMostScanned;
       entry = readdir(dir)) {
    if (!IsSessionName(entry->d_name)) continue;
    std::memcpy(names[nameCount], entry->d_name, kNameLength + 1);
    nameOrder[nameCount] = nameCount;
    ++nameCount;
  }
  closedir(dir);
  // Insertion sort of the order: a folder holds about a hundred names.
  for (int i = 1; i < nameCount; ++i) {
    int moving = nameOrder[i];
    int j = i;
    while (j > 0 && std::strcmp(names[nameOrder[j - 1]], names[moving]) > 0) {
      nameOrder[j] = nameOrder[j - 1];
      --j;
    }
    nameOrder[j] = moving;
  }
}

void JoinPath(char* out, const char* folder, const char* name) {
  BoundedText path = StartText(out, static_cast<int>(kKeptPathCapacity));
  Put(path, folder);
  Put(path, "/");
  Put(path, name);
}

// The name of a session started at now.
void SessionName(const struct timespec& now, char out[kNameLength + 1]) {
  struct tm parts;
  time_t seconds = now.tv_sec;
  gmtime_r(&seconds, &parts);
  char stamp[kNameLength + 1];
  strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &parts);
  BoundedText name = StartText(out, static_cast<int>(kNameLength + 1));
  Put(name, stamp);
  Put(name, ".");
  long micros = now.tv_nsec / 1000;
  char digits[8];
  for (int i = 5; i >= 0; --i, micros /= 10) digits[i] = static_cast<char>('0' + micros % 10);
  Put(name, digits, 6);
  Put(name, ".replay");
}

void Say(const char* text, int length) {
  WriteAll(STDOUT_FILENO, text, static_cast<size_t>(length));
}

}  // namespace

bool KeptGamesFolder(char* path, bool make) {
  BoundedText text = StartText(path, static_cast<int>(kKeptPathCapacity));
  const char* state = getenv("XDG_STATE_HOME");
  size_t base = 0;
  // A relative XDG_STATE_HOME names no folder a state home may be: it is ignored.
  if (state != nullptr && state[0] == '/') {
    Put(text, state);
    base = std::strlen(state);
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      errno = ENOENT;
      return false;
    }
    Put(text, home);
    base = std::strlen(home);
    Put(text, kStateBelowHome);
  }
  Put(text, kGamesBelowState);
  if (text.used + 2 + static_cast<int>(kNameLength) >= text.capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  while (base > 1 && path[base - 1] == '/') --base;
  return !make || MakeFolders(path, base == 0 ? 0 : base - 1);
}

void StartKeptRecord(uint64_t seed, const char* const* options, int optionCount) {
  char folder[kKeptPathCapacity];
  if (!KeptGamesFolder(folder, true)) {
    RecordNotStarted(errno);
    return;
  }
  // The oldest go first, so the new one makes kKeptGames with those left.
  ScanSessions(folder);
  char path[kKeptPathCapacity];
  for (int i = 0; i + kKeptGames <= nameCount; ++i) {
    JoinPath(path, folder, names[nameOrder[i]]);
    unlink(path);
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Two sessions started in the same microsecond take the next free ones.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[kNameLength + 1];
    SessionName(now, name);
    JoinPath(path, folder, name);
    if (RecordStart(path, seed, options, optionCount, false)) {
      // The new name itself reaches the disk, so a power cut cannot lose the whole file.
      int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        fsync(dir);
        close(dir);
      }
      return;
    }
    if (errno != EEXIST) break;
    now.tv_nsec += 1000;
    if (now.tv_nsec >= 1000000000L) {
      now.tv_nsec -= 1000000000L;
      ++now.tv_sec;
    }
  }
  RecordNotStarted(errno);
}

bool NewestUnfinishedGame(char* path) {
  char folder[kKeptPathCapacity];
  if (!KeptGamesFolder(folder, false)) return false;
  ScanSessions(folder);
  for (int i = nameCount - 1; i >= 0; --i) {
    JoinPath(path, folder, names[nameOrder[i]]);
    Replay replay;
    char problem[kReplayProblemCapacity];
    if (!LoadReplay(path, &replay, problem)) continue;
    if (replay.version >= kReplayVersion &&
        (replay.ending == ENDING_NONE || replay.ending == ENDING_STOPPED))
      return true;
  }
  return false;
}

namespace {

// Who plays each side of a kept session, and the computer's level, from its options.
struct Sides {
  bool computer[2];
  ComputerLevel levels[2];
};

Sides SidesOf(const Replay& replay) {
  Sides sides = {{false, false}, {kNormalLevel, kNormalLevel}};
  for (int i = 0; i < replay.optionCount; ++i) {
    const char* word = replay.options[i];
    if (std::strcmp(word, "--computer=0") == 0) sides.computer[0] = true;
    if (std::strcmp(word, "--computer=1") == 0) sides.computer[1] = true;
    if (std::strcmp(word, "--computer=both") == 0 || std::strncmp(word, "--players=", 10) == 0)
      sides.computer[0] = sides.computer[1] = true;
    // As the options are taken: a --think changes only the count of the level before it.
    if (std::strncmp(word, "--think=", 8) == 0) {
      int think[2] = {0, 0};
      if (ParseThinkOption(word + 8, think)) {
        sides.levels[0].think = think[0];
        sides.levels[1].think = think[1];
      }
    }
    if (std::strncmp(word, "--level=", 8) == 0) ParseLevelOption(word + 8, sides.levels);
  }
  return sides;
}

bool SameWay(const ComputerLevel& a, const ComputerLevel& b) {
  return a.attackPercent == b.attackPercent && a.plain == b.plain && a.infers == b.infers &&
         a.wildPercent == b.wildPercent && a.foresight == b.foresight;
}

// The level's name, with its count of continuations where that is not the level's own.
void PutLevel(BoundedText& line, const ComputerLevel& level) {
  struct Named {
    const char* name;
    ComputerLevel level;
  };
  constexpr Named kNamed[] = {{"easy", kEasyLevel}, {"normal", kNormalLevel}, {"hard", kHardLevel}};
  for (const Named& named : kNamed) {
    if (!SameWay(level, named.level)) continue;
    Put(line, named.name);
    if (level.think != named.level.think) {
      Put(line, " think ");
      PutInt(line, level.think);
    }
    return;
  }
  Put(line, "think ");
  PutInt(line, level.think);
}

void PutPlayer(BoundedText& line, const Replay& replay, const Sides& sides, int p) {
  if (replay.names[p] != nullptr) {
    PutQuotedWord(line, replay.names[p]);
  } else {
    Put(line, p == 0 ? "player 0" : "player 1");
  }
  Put(line, sides.computer[p] ? " (computer, " : " (person)");
  if (sides.computer[p]) {
    PutLevel(line, sides.levels[p]);
    Put(line, ")");
  }
}

// The tally: wins and losses of the person against the computer, by the computer's level.
constexpr int kMostLevels = 16;
struct LevelTally {
  ComputerLevel level;
  long wins;
  long losses;
};
LevelTally tally[kMostLevels];
int tallyCount;

void Count(const ComputerLevel& level, long wins, long losses) {
  int i = 0;
  while (i < tallyCount && !(tally[i].level.think == level.think && SameWay(tally[i].level, level)))
    ++i;
  if (i == tallyCount) {
    if (tallyCount == kMostLevels) return;
    tally[tallyCount++] = LevelTally{level, 0, 0};
  }
  tally[i].wins += wins;
  tally[i].losses += losses;
}

// "2027-01-03 03:15:42 UTC" from a session's name.
void PutStart(BoundedText& line, const char* name) {
  Put(line, name, 10);
  Put(line, " ");
  char clock[9] = {name[11], name[12], ':', name[14], name[15], ':', name[17], name[18], '\0'};
  Put(line, clock);
  Put(line, " UTC");
}

}  // namespace

int ListKeptGames() {
  char folder[kKeptPathCapacity];
  char text[kLineCapacity];
  if (!KeptGamesFolder(folder, false)) {
    BoundedText line = StartText(text, kLineCapacity);
    Put(line, "No games are kept: ");
    Put(line, std::strerror(errno));
    Put(line, "\n");
    Say(text, line.used);
    return 0;
  }
  ScanSessions(folder);
  tallyCount = 0;
  if (nameCount == 0) {
    BoundedText line = StartText(text, kLineCapacity);
    Put(line, "No games are kept in ");
    PutOutsideText(line, folder);
    Put(line, " yet.\n");
    Say(text, line.used);
    return 0;
  }
  for (int i = nameCount - 1; i >= 0; --i) {
    const char* name = names[nameOrder[i]];
    char path[kKeptPathCapacity];
    JoinPath(path, folder, name);
    Replay replay;
    char problem[kReplayProblemCapacity];
    BoundedText line = StartText(text, kLineCapacity);
    PutStart(line, name);
    Put(line, "  ");
    if (!LoadReplay(path, &replay, problem)) {
      Put(line, "refused: ");
      Put(line, problem);
      PutLineEnd(line);
      Say(text, line.used);
      continue;
    }
    Sides sides = SidesOf(replay);
    PutPlayer(line, replay, sides, 0);
    Put(line, " against ");
    PutPlayer(line, replay, sides, 1);
    Put(line, "  turn ");
    PutInt(line, replay.turnReached);
    Put(line, "  ");
    bool ended = replay.ending == ENDING_QUIT || replay.ending == ENDING_BACK;
    if (replay.version < kReplayVersion) {
      Put(line, "an older record");
    } else if (replay.lastWinner >= 0 && !replay.turnAfterWin && ended) {
      Put(line, "won by ");
      PutQuotedWord(line, replay.names[replay.lastWinner] != nullptr
                              ? replay.names[replay.lastWinner]
                              : (replay.lastWinner == 0 ? "player 0" : "player 1"));
    } else if (ended) {
      Put(line, "quit");
    } else {
      Put(line, "unfinished");
    }
    Put(line, "  ");
    Put(line, name);
    PutLineEnd(line);
    Say(text, line.used);
    // A person against the computer: his games won and lost count at its level.
    if (sides.computer[0] != sides.computer[1]) {
      int person = sides.computer[0] ? 1 : 0;
      Count(sides.levels[1 - person], replay.gamesWon[person], replay.gamesWon[1 - person]);
    }
  }
  // The levels from the easiest up.
  for (int i = 1; i < tallyCount; ++i) {
    LevelTally moving = tally[i];
    int j = i;
    for (; j > 0 && tally[j - 1].level.think > moving.level.think; --j) tally[j] = tally[j - 1];
    tally[j] = moving;
  }
  BoundedText line = StartText(text, kLineCapacity);
  Put(line, tallyCount == 0 ? "No game against the computer is kept.\n"
                            : "Against the computer (your games won and lost):\n");
  Say(text, line.used);
  for (int i = 0; i < tallyCount; ++i) {
    line = StartText(text, kLineCapacity);
    Put(line, "  ");
    PutLevel(line, tally[i].level);
    Put(line, ": ");
    PutInt(line, tally[i].wins);
    Put(line, " won, ");
    PutInt(line, tally[i].losses);
    Put(line, " lost\n");
    Say(text, line.used);
  }
  return 0;
}
