// Deck files: one player record of 6391 bytes, saved, loaded and auto-saved during set-up,
// and listed by the deck inspector.
//
// A deck file comes from outside the game, so a load reads it whole, checks it and only then
// replaces a record: a refused file changes nothing. A save never destroys the file it
// replaces: the record goes into a fresh file in the same folder, which is synced and then
// renamed over the target in one step.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>  // rename() only; deck files never go through streams
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/console.h"
#include "core/game_state.h"
#include "deck/deck.h"

namespace {

constexpr int kReasonCapacity = 640;  // one failure line, file name included
constexpr int kShownNameBytes = 255;  // longer names are cut in failure lines
constexpr int kPathCapacity = 256;    // a typed name: 255 bytes and the terminating NUL
constexpr int kTempPathCapacity = kPathCapacity + 48;
constexpr int kFailurePauseMs = 2000;  // lets a failure line be read before the screen clears
constexpr int kTempAttempts = 100;     // fresh temporary names tried before giving up
constexpr mode_t kNewFileMode = 0644;  // before the umask

// ---- Failure lines -------------------------------------------------------------------------

// A bounded text under construction; what does not fit is dropped, and it stays terminated.
struct Line {
  char* text;
  int capacity;
  int used;
};

void Put(Line& line, const char* text, int count) {
  for (int i = 0; i < count && line.used + 1 < line.capacity; ++i) line.text[line.used++] = text[i];
  if (line.capacity > 0) line.text[line.used] = '\0';
}

void Put(Line& line, const char* text) {
  Put(line, text, static_cast<int>(strlen(text)));
}

void PutInt(Line& line, long value) {
  char text[kIntTextCapacity];
  Put(line, text, FormatInt(value, text));
}

// A file name as players may see it, cut after kShownNameBytes bytes: control bytes and
// broken sequences become '?', by the same rule as on the screen.
void PutName(Line& line, const char* name) {
  int length = static_cast<int>(strlen(name));
  int shown = length < kShownNameBytes ? length : kShownNameBytes;
  char safe[kShownNameBytes + 1];
  SafeText(reinterpret_cast<const uint8_t*>(name), shown, safe, static_cast<int>(sizeof safe));
  Put(line, safe);
  if (shown < length) Put(line, "...");
}

// Starts "Cannot <verb> deck file '<name>': ".
Line StartReason(char* text, int capacity, const char* verb, const char* name) {
  Line line{text, capacity, 0};
  if (capacity > 0) text[0] = '\0';
  Put(line, "Cannot ");
  Put(line, verb);
  Put(line, " deck file '");
  PutName(line, name);
  Put(line, "': ");
  return line;
}

// What a failed call means for the player, in a few words.
void PutErrno(Line& line, int error) {
  switch (error) {
    case ENOENT:
      Put(line, "it does not exist");
      break;
    case EACCES:
    case EPERM:
      Put(line, "permission denied");
      break;
    case EISDIR:
      Put(line, "it is a folder, not a deck file");
      break;
    case ENOTDIR:
      Put(line, "a part of its path is not a folder");
      break;
    case ENAMETOOLONG:
      Put(line, "the name is too long");
      break;
    case ENOSPC:
      Put(line, "the disk is full");
      break;
    case EDQUOT:
      Put(line, "the disk quota is used up");
      break;
    case EFBIG:
      Put(line, "the file would be too large");
      break;
    case EROFS:
      Put(line, "the disk is read-only");
      break;
    case ELOOP:
      Put(line, "too many symbolic links");
      break;
    case EIO:
      Put(line, "an input/output error");
      break;
    default:
      Put(line, strerror(error));
      Put(line, " (error ");
      PutInt(line, error);
      Put(line, ")");
      break;
  }
}

void PutSizeProblem(Line& line, long length) {
  Put(line, "it is ");
  PutInt(line, length);
  Put(line, length == 1 ? " byte" : " bytes");
  Put(line, ", a deck file is ");
  PutInt(line, kDeckFileSize);
  Put(line, ".");
}

void WriteFailure(const char* text) {
  ConWrite(text);
  ConLineEnd();
  ConDelay(kFailurePauseMs);
}

// ---- Low-level transfers -----------------------------------------------------------------

bool WriteAllBytes(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) {  // no progress and no reason given: the disk takes no more
      errno = ENOSPC;
      return false;
    }
    bytes += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}

// Reads until capacity bytes or the end of the file; the count read, -1 on a failure.
long ReadUpTo(int fd, uint8_t* bytes, size_t capacity) {
  size_t got = 0;
  while (got < capacity) {
    ssize_t done = read(fd, bytes + got, capacity - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return -1;
    if (done == 0) break;
    got += static_cast<size_t>(done);
  }
  return static_cast<long>(got);
}

// The typed name as a path: false when it cannot name a file (empty, or holding a NUL byte,
// which no path can).
bool TypedPath(const String255& typed, char path[kPathCapacity], const char* verb) {
  char reason[kReasonCapacity];
  int length = StrLength(typed);
  bool holdsNul = false;
  for (int i = 0; i < length; ++i) {
    holdsNul = holdsNul || typed.chars[i] == 0;
    path[i] = typed.chars[i] == 0 ? '?' : static_cast<char>(typed.chars[i]);
  }
  path[length] = '\0';
  if (length > 0 && !holdsNul) return true;
  if (length == 0) {
    Line line{reason, kReasonCapacity, 0};
    Put(line, "Cannot ");
    Put(line, verb);
    Put(line, " deck file: no file name was given.");
  } else {
    Line line = StartReason(reason, kReasonCapacity, verb, path);
    Put(line, "a file name cannot hold a NUL byte.");
  }
  WriteFailure(reason);
  return false;
}

// ---- Saving --------------------------------------------------------------------------------

// Builds the attempt-th temporary name in the folder of path: the folder part of path (up to
// its last '/') followed by a hidden name made of the process id and the attempt.
void TempPathFor(const char* path, int attempt, char temp[kTempPathCapacity]) {
  const char* slash = strrchr(path, '/');
  int folderLength = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  Line line{temp, kTempPathCapacity, 0};
  temp[0] = '\0';
  Put(line, path, folderLength);
  Put(line, ".vellumar-deck-");
  PutInt(line, static_cast<long>(getpid()));
  Put(line, "-");
  PutInt(line, attempt);
  Put(line, ".tmp");
}

// Makes the rename lasting where the folder allows it; a failure here changes nothing the
// player could act on, so it is not reported.
void SyncFolderOf(const char* path) {
  char folder[kPathCapacity];
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) {
    strcpy(folder, ".");
  } else if (slash == path) {
    strcpy(folder, "/");
  } else {
    size_t length = static_cast<size_t>(slash - path);
    memcpy(folder, path, length);
    folder[length] = '\0';
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes player p's record, with its plan refreshed, to path through a synced temporary file
// renamed over it. True when saved; otherwise one line says why, the temporary file is gone and
// whatever path held before is untouched.
bool SaveRecordFile(const char* path, int p) {
  char reason[kReasonCapacity];
  Line line = StartReason(reason, kReasonCapacity, "save", path);

  // Only a regular file is replaced: a folder, a device or a pipe under that name stays.
  struct stat old;
  bool replacing = stat(path, &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    Put(line,
        S_ISDIR(old.st_mode) ? "it is a folder, not a deck file." : "it is not a regular file.");
    WriteFailure(reason);
    return false;
  }

  char temp[kTempPathCapacity];
  int fd = -1;
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    TempPathFor(path, attempt, temp);
    fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) {
      Put(line, "its folder does not exist.");
    } else {
      Put(line, "no new file can be made in its folder, ");
      PutErrno(line, error);
      Put(line, ".");
    }
    WriteFailure(reason);
    return false;
  }
  // The new file takes over the permissions of the one it replaces.
  if (replacing) fchmod(fd, old.st_mode & 07777);

  players[p].savedPlan = deckPlans[p];
  uint8_t image[kDeckFileSize];
  EncodePlayerRecord(players[p], image);

  const char* step = nullptr;
  int error = 0;
  if (!WriteAllBytes(fd, image, sizeof image)) {
    step = "writing failed";
    error = errno;
  } else if (fsync(fd) != 0) {
    step = "writing to the disk failed";
    error = errno;
  }
  if (close(fd) != 0 && step == nullptr) {
    step = "closing failed";
    error = errno;
  }
  if (step == nullptr && rename(temp, path) != 0) {
    step = "replacing the file failed";
    error = errno;
  }
  if (step != nullptr) {
    unlink(temp);
    Put(line, step);
    Put(line, ", ");
    PutErrno(line, error);
    Put(line, ".");
    WriteFailure(reason);
    return false;
  }
  SyncFolderOf(path);
  return true;
}

// Asks "1", "2" or "Q"/"q", ignoring every other key silently. The player index, or -1.
int AskPlayerKey(const char* prompt) {
  ConClearScreen();
  ConWrite(prompt);
  int key;
  do {
    key = ConReadKey();
  } while (key != '1' && key != '2' && key != 'Q' && key != 'q');
  ConLineEnd();
  return key == '1' ? 0 : key == '2' ? 1 : -1;
}

}  // namespace

// ---- Checking and reading ------------------------------------------------------------------

bool CheckDeckImage(const uint8_t* image, size_t length, const char* path, char* reason,
                    int reasonCapacity) {
  Line line = StartReason(reason, reasonCapacity, "load", path);
  if (length != static_cast<size_t>(kDeckFileSize)) {
    PutSizeProblem(line, static_cast<long>(length));
    return false;
  }
  // Every later step indexes the cards with the deck size and the zone codes.
  PlayerRecord record;
  DecodePlayerRecord(image, record);
  int size = record.savedPlan.entry[PLAN_DECK_SIZE];
  if (size < 1 || size > kMaxCards) {
    Put(line, "its deck size is ");
    PutInt(line, size);
    Put(line, ", a deck holds 1 to 100 cards.");
    return false;
  }
  for (int c = 1; c <= kMaxCards; ++c) {
    int zone = record.zone[c];
    int previous = record.previousZone[c];
    if (zone <= kLastZone && previous <= kLastZone) continue;
    Put(line, "card ");
    PutInt(line, c);
    Put(line, zone > kLastZone ? " has zone code " : " has previous zone code ");
    PutInt(line, zone > kLastZone ? zone : previous);
    Put(line, ", zone codes are 0 to 8.");
    return false;
  }
  if (reasonCapacity > 0) reason[0] = '\0';
  return true;
}

bool ReadDeckFile(const char* path, PlayerRecord& record, char* reason, int reasonCapacity) {
  Line line = StartReason(reason, reasonCapacity, "load", path);
  // Non-blocking, so that opening a pipe cannot hang the game; fstat then refuses it.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    PutErrno(line, errno);
    Put(line, ".");
    return false;
  }
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  int statError = errno;
  if (!known || !S_ISREG(info.st_mode) || info.st_size != kDeckFileSize) {
    close(fd);
    if (!known) {
      Put(line, "it cannot be read, ");
      PutErrno(line, statError);
      Put(line, ".");
    } else if (!S_ISREG(info.st_mode)) {
      Put(line,
          S_ISDIR(info.st_mode) ? "it is a folder, not a deck file." : "it is not a regular file.");
    } else {
      PutSizeProblem(line, static_cast<long>(info.st_size));
    }
    return false;
  }
  // One byte more than a record, so that a file that grew since fstat is still told apart.
  uint8_t image[kDeckFileSize + 1];
  long got = ReadUpTo(fd, image, sizeof image);
  int error = errno;
  close(fd);
  if (got < 0) {
    Put(line, "it cannot be read, ");
    PutErrno(line, error);
    Put(line, ".");
    return false;
  }
  if (!CheckDeckImage(image, static_cast<size_t>(got), path, reason, reasonCapacity)) return false;
  DecodePlayerRecord(image, record);
  return true;
}

// ---- The set-up's dialogues ----------------------------------------------------------------

void SaveDeck() {
  int p = AskPlayerKey("Player 1 or 2 to save deck? or (Q)uit ");
  if (p < 0) {
    ConWrite("Cancel save deck.");
    ConLineEnd();
    return;
  }
  ConWrite("filename to save deck:");
  ConLineEnd();
  String255 typed;
  ConReadLine(typed);
  char path[kPathCapacity];
  if (TypedPath(typed, path, "save")) SaveRecordFile(path, p);
}

int LoadDeck() {
  int p = AskPlayerKey("Player 1 or 2 load deck? or (Q)uit ");
  if (p < 0) {
    ConWrite("Cancel load deck.");
    ConLineEnd();
    return 0;
  }
  ConWrite("filename to load deck:");
  ConLineEnd();
  String255 typed;
  ConReadLine(typed);
  char path[kPathCapacity];
  if (!TypedPath(typed, path, "load")) return 0;
  PlayerRecord loaded;
  char reason[kReasonCapacity];
  if (!ReadDeckFile(path, loaded, reason, kReasonCapacity)) {
    WriteFailure(reason);
    return 0;
  }
  // The record comes back whole, as it was saved; the plan travels inside it.
  players[p] = loaded;
  deckPlans[p] = loaded.savedPlan;
  return p == 0 ? '1' : '2';
}

void AutoSaveDecks() {
  ConClearScreen();
  ConWrite("Auto save two deck.");
  ConLineEnd();
  SaveRecordFile("auto1.dec", 0);
  SaveRecordFile("auto2.dec", 1);
}

// ---- The deck inspector --------------------------------------------------------------------

int ListDeckFile(const char* path) {
  PlayerRecord loaded;
  char reason[kReasonCapacity];
  if (!ReadDeckFile(path, loaded, reason, kReasonCapacity)) {
    Line line{reason, kReasonCapacity, static_cast<int>(strlen(reason))};
    Put(line, "\n");
    WriteAllBytes(STDERR_FILENO, reinterpret_cast<const uint8_t*>(reason), strlen(reason));
    return 2;
  }
  players[0] = loaded;
  deckPlans[0] = loaded.savedPlan;
  ConWriteStr(players[0].name);
  ConLineEnd();
  ListDeck(0, false);
  return 0;
}
