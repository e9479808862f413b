// Deck-file transfers: one player record of 6391 bytes read whole and checked before it may
// replace a record, or written so that the file it replaces is never lost.
//
// A deck file comes from outside the game, so a load reads it whole, checks it and only then
// hands it over: a refused file changes nothing. A save goes into a fresh file in the same
// folder, which is synced and then renamed over the target in one step.
#include "deck/record_transfer.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>  // rename() only; deck files never go through streams
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/console.h"
#include "core/game_state.h"
#include "core/seats.h"
#include "core/session_record.h"
#include "core/write_all.h"
#include "core/writers.h"
#include "deck/deck.h"

namespace {

constexpr int kShownNameBytes = 255;  // longer names are cut in failure lines
constexpr int kPathCapacity = 1024;   // a file a save writes, its symbolic links followed
constexpr int kTempPathCapacity = kPathCapacity + 48;
constexpr int kMostLinks = 40;         // symbolic links a save follows before it gives up
constexpr int kTempAttempts = 100;     // fresh temporary names tried before giving up
constexpr mode_t kNewFileMode = 0644;  // before the umask
// A temporary file is named kTempPrefix, the saving game's process id, '-', the attempt, and
// kTempSuffix.
constexpr const char* kTempPrefix = ".vellumar-deck-";
constexpr const char* kTempSuffix = ".tmp";

// ---- Failure lines -------------------------------------------------------------------------

// A file name as players may see it, cut after kShownNameBytes bytes: control bytes and
// broken sequences become '?', by the same rule as on the screen.
void PutName(BoundedText& line, const char* name) {
  int length = static_cast<int>(strlen(name));
  int shown = length < kShownNameBytes ? length : kShownNameBytes;
  char safe[kShownNameBytes + 1];
  SafeText(reinterpret_cast<const uint8_t*>(name), shown, safe, static_cast<int>(sizeof safe));
  Put(line, safe);
  if (shown < length) Put(line, "...");
}

// What a failed call means for the player, in a few words.
void PutErrno(BoundedText& line, int error) {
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

// "<step>, <what errno means>." after the start of a failure line.
void PutStepFailure(BoundedText& line, const char* step, int error) {
  Put(line, step);
  Put(line, ", ");
  PutErrno(line, error);
  Put(line, ".");
}

void PutSizeProblem(BoundedText& line, long length) {
  Put(line, "it is ");
  PutInt(line, length);
  Put(line, length == 1 ? " byte" : " bytes");
  Put(line, ", a deck file is ");
  PutInt(line, kDeckFileSize);
  Put(line, ".");
}

void PutNotRegular(BoundedText& line, mode_t mode) {
  Put(line, S_ISDIR(mode) ? "it is a folder, not a deck file." : "it is not a regular file.");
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

// ---- The steps of a save -------------------------------------------------------------------

// Only a regular file is replaced: a folder, a device or a pipe under that name stays. Sets
// replacing and old when path names a file now.
bool MayReplace(const char* path, struct stat* old, bool* replacing, BoundedText& reason) {
  *replacing = stat(path, old) == 0;
  if (!*replacing || S_ISREG(old->st_mode)) return true;
  PutNotRegular(reason, old->st_mode);
  return false;
}

// The attempt-th temporary name in the folder of path: the folder part of path (up to its
// last '/') followed by a hidden name made of the process id and the attempt.
void TempPathFor(const char* path, int attempt, char temp[kTempPathCapacity]) {
  const char* slash = strrchr(path, '/');
  int folderLength = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  BoundedText line = StartText(temp, kTempPathCapacity);
  Put(line, path, folderLength);
  Put(line, kTempPrefix);
  PutInt(line, static_cast<long>(getpid()));
  Put(line, "-");
  PutInt(line, attempt);
  Put(line, kTempSuffix);
}

// Creates a temporary file no one else holds beside path; its descriptor, or -1 with the
// reason.
int CreateTempFile(const char* path, char temp[kTempPathCapacity], BoundedText& reason) {
  int fd = -1;
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    TempPathFor(path, attempt, temp);
    fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) return fd;
  int error = errno;
  if (error == ENOENT) {
    Put(reason, "its folder does not exist.");
  } else {
    Put(reason, "no new file can be made in its folder, ");
    PutErrno(reason, error);
    Put(reason, ".");
  }
  return -1;
}

// Writes the record image, syncs and closes fd, and renames temp over path. On a failure the
// reason names the step, and temp is gone.
bool WriteAndReplace(int fd, const uint8_t image[kDeckFileSize], const char* temp, const char* path,
                     BoundedText& reason) {
  const char* step = nullptr;
  int error = 0;
  if (!WriteAll(fd, image, kDeckFileSize)) {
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
  if (step == nullptr) return true;
  unlink(temp);
  PutStepFailure(reason, step, error);
  return false;
}

// The folder part of path, "." when it has none.
void FolderOf(const char* path, char folder[kPathCapacity]) {
  const char* slash = strrchr(path, '/');
  BoundedText line = StartText(folder, kPathCapacity);
  if (slash == nullptr) {
    Put(line, ".");
  } else if (slash == path) {
    Put(line, "/");
  } else {
    Put(line, path, static_cast<int>(slash - path));
  }
}

// The process id in a temporary name TempPathFor makes, or 0 when name is no such name.
long TempFileOwner(const char* name) {
  const char* at = name;
  if (strncmp(at, kTempPrefix, strlen(kTempPrefix)) != 0) return 0;
  at += strlen(kTempPrefix);
  long pid = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && pid <= INT_MAX) pid = pid * 10 + (*at++ - '0');
  if (at == digits || *at++ != '-' || pid > INT_MAX) return 0;
  digits = at;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == digits || strcmp(at, kTempSuffix) != 0) return 0;
  return pid;
}

// A save killed in the middle (by SIGKILL, say) leaves its temporary file behind. Those of
// games that no longer run are removed from the folder of path; the file of a game still
// running, or of a process that cannot be asked, is left alone.
void RemoveStaleTempFiles(const char* path) {
  char folder[kPathCapacity];
  FolderOf(path, folder);
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct Entry {  // the kernel's record of one folder entry
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) char entries[4096];
  for (;;) {
    long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const Entry* entry = reinterpret_cast<const Entry*>(entries + at);
      if (entry->length == 0) break;
      at += entry->length;
      long pid = TempFileOwner(entry->name);
      if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
      if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(fd, entry->name, 0);
    }
  }
  close(fd);
}

// Makes the rename lasting where the folder allows it; a failure here changes nothing the
// player could act on, so it is not reported.
void SyncFolderOf(const char* path) {
  char folder[kPathCapacity];
  FolderOf(path, folder);
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// ---- What a loaded record must keep ---------------------------------------------------------
// A load hands the record to play whole, and play relies on what it keeps between any two of
// its steps. A record that breaks one of those rules no save of the game writes, so it is
// refused, with the first broken rule, rather than mended into another deck than the file's.

// The display numbers of cards 1..size are 1..size once each. A slot saved before it held a
// deck has none: it is no deck, and set-up could not deal it.
bool NumbersHold(const PlayerRecord& record, int size, BoundedText& line) {
  int holder[kMaxCards + 1] = {};
  int zeros = 0;
  for (int c = 1; c <= size; ++c) {
    int n = record.stats[c].number;
    if (n == 0) {
      ++zeros;
    } else if (n < 1 || n > size) {
      Put(line, "card ");
      PutInt(line, c);
      Put(line, " has display number ");
      PutInt(line, n);
      Put(line, ", its deck numbers cards 1 to ");
      PutInt(line, size);
      Put(line, ".");
      return false;
    } else if (holder[n] != 0) {
      Put(line, "cards ");
      PutInt(line, holder[n]);
      Put(line, " and ");
      PutInt(line, c);
      Put(line, " both have display number ");
      PutInt(line, n);
      Put(line, ".");
      return false;
    } else {
      holder[n] = c;
    }
  }
  if (zeros == 0) return true;
  Put(line, zeros == size ? "its cards have no display numbers, it holds no deck."
                          : "only some of its cards have display numbers, a deck numbers all.");
  return false;
}

// Attribute element k holds 0 or k; slot 0 is no card; a tapped flag is 0 or 1.
bool CardsHold(const PlayerRecord& record, BoundedText& line) {
  if (record.cards[0].attr[ATTR_LAND] != 0 || record.stats[0].number != 0) {
    Put(line, "card slot 0 is in use, cards are 1 to 100.");
    return false;
  }
  for (int c = 1; c <= kMaxCards; ++c) {
    for (int k = 0; k < kAttributeSlots; ++k) {
      int value = record.cards[c].attr[k];
      if (value == 0 || value == k) continue;
      Put(line, "card ");
      PutInt(line, c);
      Put(line, " has ");
      PutInt(line, value);
      Put(line, " in attribute element ");
      PutInt(line, k);
      Put(line, ", which holds 0 or its own code.");
      return false;
    }
    if (record.tapped[c] > 1) {
      Put(line, "card ");
      PutInt(line, c);
      Put(line, " has tapped flag ");
      PutInt(line, record.tapped[c]);
      Put(line, ", a flag is 0 or 1.");
      return false;
    }
  }
  return true;
}

// The turn flags are 0 or 1, and the mana pool holds nothing below 0.
bool TurnStateHolds(const PlayerRecord& record, BoundedText& line) {
  if (record.landPlayed > 1 || record.attackDeclared > 1 || record.hasActed > 1) {
    Put(line, "its turn flags hold ");
    PutInt(line, record.landPlayed > 1       ? record.landPlayed
                 : record.attackDeclared > 1 ? record.attackDeclared
                                             : record.hasActed);
    Put(line, ", a flag is 0 or 1.");
    return false;
  }
  int lowest = record.manaTotal;
  for (int8_t counter : record.manaPool) lowest = counter < lowest ? counter : lowest;
  if (lowest >= 0) return true;
  Put(line, "its mana pool holds ");
  PutInt(line, lowest);
  Put(line, ", a pool holds 0 or more.");
  return false;
}

}  // namespace

BoundedText StartDeckFileReason(char* buffer, int capacity, const char* verb, const char* name) {
  BoundedText line = StartText(buffer, capacity);
  Put(line, "Cannot ");
  Put(line, verb);
  Put(line, " deck file '");
  PutName(line, name);
  Put(line, "': ");
  return line;
}

namespace {

// Names a save refuses: a control byte in a file name is shown as nothing or moves the
// cursor wherever the name is listed.
bool HoldsControlByte(const char* name) {
  for (const char* c = name; *c != '\0'; ++c) {
    uint8_t byte = static_cast<uint8_t>(*c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// The file a save writes: path itself, or the file at the end of its symbolic links (a link
// that leads nowhere names the file to make). False with the reason when they cannot be
// followed.
bool FollowLinks(const char* path, char target[kPathCapacity], BoundedText& reason) {
  BoundedText start = StartText(target, kPathCapacity);
  Put(start, path);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info;
    if (lstat(target, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[kPathCapacity];
    ssize_t length = readlink(target, link, sizeof link);
    if (length < 0) {
      PutStepFailure(reason, "its link cannot be read", errno);
      return false;
    }
    const char* slash = strrchr(target, '/');
    size_t folder =
        link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - target) + 1;
    size_t linkLength = static_cast<size_t>(length);
    if (linkLength >= sizeof link || folder + linkLength >= sizeof link) {
      PutStepFailure(reason, "its link cannot be followed", ENAMETOOLONG);
      return false;
    }
    // The folder part of the link's own name stays; the link's text replaces the rest.
    memcpy(target + folder, link, linkLength);
    target[folder + linkLength] = '\0';
  }
  PutStepFailure(reason, "its link cannot be followed", ELOOP);
  return false;
}

bool SaveToDisk(const char* path, const uint8_t image[kDeckFileSize], BoundedText& line) {
  char target[kPathCapacity];
  if (!FollowLinks(path, target, line)) return false;
  struct stat old;
  bool replacing = false;
  if (!MayReplace(target, &old, &replacing, line)) return false;
  // The session record is being written there: a deck over it would end the record unseen.
  if (replacing && RecordIsFile(static_cast<unsigned long>(old.st_dev),
                                static_cast<unsigned long>(old.st_ino))) {
    Put(line, "it is the session record being written.");
    return false;
  }
  RemoveStaleTempFiles(target);
  char temp[kTempPathCapacity];
  int fd = CreateTempFile(target, temp, line);
  if (fd < 0) return false;
  // The new file takes over the permissions of the one it replaces.
  if (replacing) fchmod(fd, old.st_mode & 07777);
  if (!WriteAndReplace(fd, image, temp, target, line)) return false;
  SyncFolderOf(target);
  return true;
}

// ---- Replayed sessions ---------------------------------------------------------------------
// A replay writes no file. Its record says how each load and save went; a first-version record
// does not, so its saves are kept by the replay for its own later loads, which else read the
// files where it runs.
static_assert(kDeckFileSize <= kReplayKeptImageCapacity, "a kept save holds a deck file");

// The recorded refusal line, shown as the screen shows outside text.
void CopyRefusal(const char* refusal, char* reason, int reasonCapacity) {
  SafeText(reinterpret_cast<const uint8_t*>(refusal), static_cast<int>(strlen(refusal)), reason,
           reasonCapacity);
}

// A record that came to a replay file's limits ends before the load or save that did not fit
// in it. A replay of it has played all it holds when the session comes to a transfer past its
// last one with every key read: it ends there, as at a read past its last key.
void EndIfReplayPlayedOut() {
  if (ReplayFilesAllTaken() && !ConInputLeft()) ConInputEnded();
}

bool ReplayedSave(const char* path, const uint8_t image[kDeckFileSize], char* reason,
                  BoundedText& line) {
  if (!ReplayHoldsFiles()) {
    KeepReplayedSave(path, image, kDeckFileSize);
    return true;
  }
  const ReplayFile* file = NextReplayFile(true, path);
  if (file == nullptr) {
    EndIfReplayPlayedOut();
    Put(line, "the replay holds no such save.");
    return false;
  }
  if (file->refusal == nullptr) return true;
  CopyRefusal(file->refusal, reason, kReasonCapacity);
  return false;
}

}  // namespace

namespace {

const RemoteDeckFiles* remoteFiles;  // the other terminal's files, while one is joined

bool OnRemoteSide(int side) {
  return remoteFiles != nullptr && AnswersRemotely(side);
}

}  // namespace

void SetRemoteDeckFiles(const RemoteDeckFiles* files) {
  remoteFiles = files;
}

bool WriteDeckImage(const char* path, const uint8_t* image, char* reason, int reasonCapacity) {
  BoundedText line = StartDeckFileReason(reason, reasonCapacity, "save", path);
  if (HoldsControlByte(path)) {
    Put(line, "the name holds a control byte.");
    return false;
  }
  if (!SaveToDisk(path, image, line)) return false;
  if (reasonCapacity > 0) reason[0] = '\0';
  return true;
}

bool SaveRecordFile(const char* path, int p, char reason[kReasonCapacity], int side) {
  BoundedText line = StartDeckFileReason(reason, kReasonCapacity, "save", path);
  // The plan travels inside the record, as of this save; a failed save changes nothing.
  PlayerRecord saving = players[p];
  saving.savedPlan = deckPlans[p];
  uint8_t image[kDeckFileSize];
  EncodePlayerRecord(saving, image);
  bool saved = false;
  if (ReplayingSession()) {
    saved = ReplayedSave(path, image, reason, line);
  } else if (OnRemoteSide(side)) {
    saved = remoteFiles->write(path, image, reason, kReasonCapacity);
  } else if (HoldsControlByte(path)) {
    Put(line, "the name holds a control byte.");
  } else {
    saved = SaveToDisk(path, image, line);
  }
  if (saved) {
    players[p].savedPlan = deckPlans[p];
    reason[0] = '\0';
  }
  if (RecordActive()) RecordDeckSave(path, saved ? nullptr : reason);
  return saved;
}

// ---- Checking and reading ------------------------------------------------------------------

bool CheckDeckImage(const uint8_t* image, size_t length, const char* path, char* reason,
                    int reasonCapacity) {
  BoundedText line = StartDeckFileReason(reason, reasonCapacity, "load", path);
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
  // A plan the dialogue could never make would make generation from it go astray.
  for (int type = ATTR_LAND; type <= ATTR_INSTANT; ++type) {
    int count = record.savedPlan.entry[type];
    if (count >= 0 && count <= kMaxCards) continue;
    Put(line, "its plan holds ");
    PutInt(line, count);
    Put(line, " cards of type ");
    const char* name = AttributeName(type);
    int shown = static_cast<int>(strlen(name));
    while (shown > 0 && name[shown - 1] == ' ') --shown;  // "Sorcery " and "Instant "
    Put(line, name, shown);
    Put(line, ", a plan holds 0 to 100 of each.");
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
  if (!NumbersHold(record, size, line) || !CardsHold(record, line) || !TurnStateHolds(record, line))
    return false;
  if (reasonCapacity > 0) reason[0] = '\0';
  return true;
}

namespace {

// Reads the deck file at path into image (kDeckFileSize + 1 bytes), *got of them. False with
// the reason when it cannot be read or is no deck file's size.
bool ReadImage(const char* path, uint8_t* image, long* got, char* reason, int reasonCapacity) {
  BoundedText line = StartDeckFileReason(reason, reasonCapacity, "load", path);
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
      PutStepFailure(line, "it cannot be read", statError);
    } else if (!S_ISREG(info.st_mode)) {
      PutNotRegular(line, info.st_mode);
    } else {
      PutSizeProblem(line, static_cast<long>(info.st_size));
    }
    return false;
  }
  // One byte more than a record, so that a file that grew since fstat is still told apart.
  *got = ReadUpTo(fd, image, kDeckFileSize + 1);
  int error = errno;
  close(fd);
  if (*got < 0) {
    *got = 0;
    PutStepFailure(line, "it cannot be read", error);
    return false;
  }
  return true;
}

// A load of a replayed session: what its record says the load read, into image (kDeckFileSize
// + 1 bytes, *got of them), else (a first-version record) a save of the replay. False with the
// reason when the record says the load failed; -1 when the file is to be read where it runs.
int ReplayedLoad(const char* path, uint8_t* image, long* got, char* reason, int reasonCapacity) {
  const uint8_t* recorded = nullptr;
  size_t length = 0;
  if (ReplayHoldsFiles()) {
    const ReplayFile* file = NextReplayFile(false, path);
    if (file == nullptr) {
      EndIfReplayPlayedOut();
      BoundedText line = StartDeckFileReason(reason, reasonCapacity, "load", path);
      Put(line, "the replay holds no such load.");
      return 0;
    }
    if (file->refusal != nullptr) {
      CopyRefusal(file->refusal, reason, reasonCapacity);
      return 0;
    }
    recorded = file->image;
    length = file->imageLength;
  } else if ((recorded = KeptReplayedSave(path, &length)) == nullptr) {
    return -1;
  }
  // A longer image is cut one byte past a record, which the check then refuses by its size.
  size_t taken = length < kDeckFileSize + 1 ? length : kDeckFileSize + 1;
  memcpy(image, recorded, taken);
  *got = static_cast<long>(taken);
  return 1;
}

}  // namespace

bool ReadDeckImage(const char* path, uint8_t* image, long* got, char* reason, int reasonCapacity) {
  return ReadImage(path, image, got, reason, reasonCapacity);
}

bool ReadDeckFile(const char* path, PlayerRecord& record, char* reason, int reasonCapacity,
                  int side) {
  uint8_t image[kDeckFileSize + 1];
  long got = 0;
  int read = ReplayingSession() ? ReplayedLoad(path, image, &got, reason, reasonCapacity) : -1;
  if (read < 0 && OnRemoteSide(side))
    read = remoteFiles->read(path, image, &got, reason, reasonCapacity) ? 1 : 0;
  if (got < 0 || got > kDeckFileSize + 1) got = 0;  // whatever the other side said
  if (read < 0) read = ReadImage(path, image, &got, reason, reasonCapacity) ? 1 : 0;
  bool loaded =
      read == 1 && CheckDeckImage(image, static_cast<size_t>(got), path, reason, reasonCapacity);
  // The record keeps what was read, so that its replay needs no file.
  if (RecordActive())
    RecordDeckLoad(path, image, static_cast<size_t>(got), loaded ? nullptr : reason);
  if (loaded) DecodePlayerRecord(image, record);
  return loaded;
}
