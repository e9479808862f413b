// Listening, accepting and connecting on Unix-domain sockets, and the private folder of a game.
#include "net/sockets.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/outside_text.h"

namespace {

static_assert(kSocketPathCapacity == sizeof(sockaddr_un::sun_path), "a path fits sun_path");

constexpr int kListenBacklog = 4;        // connections that may wait to be refused or accepted
constexpr int kConnectAttempts = 8;      // tries of a connect that a signal interrupts
constexpr int kConnectWaitSeconds = 10;  // how long a joiner waits for a host that is busy
constexpr char kFolderPattern[] = "/vellumar-XXXXXX";
constexpr char kSocketName[] = "/game.sock";
constexpr char kFallbackBase[] = "/tmp";

// The reason line: what, the path as outside text, then the system's words for error why
// (none when why is 0).
void SetReason(char reason[kLineCapacity], const char* before, const char* path, const char* after,
               int why = 0) {
  BoundedText line = StartText(reason, kLineCapacity);
  Put(line, before);
  PutOutsideText(line, path);
  Put(line, after);
  if (why != 0) Put(line, strerror(why));
}

// The address of path; false when path is empty or longer than an address holds.
bool AddressOf(const char* path, sockaddr_un& address, char reason[kLineCapacity]) {
  size_t length = strnlen(path, kSocketPathCapacity);
  if (length == 0) {
    SetReason(reason, "no socket address was given", "", "");
    return false;
  }
  if (length >= static_cast<size_t>(kSocketPathCapacity)) {
    BoundedText line = StartText(reason, kLineCapacity);
    Put(line, "the socket address is too long (at most ");
    PutInt(line, kSocketPathCapacity - 1);
    Put(line, " bytes)");
    return false;
  }
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, length + 1);
  return true;
}

int NewSocket(int extraFlags) {
  return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0);
}

// Connects fd to address, again when a signal interrupts; true once connected.
bool ConnectAddress(int fd, const sockaddr_un& address) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno == EISCONN) return true;  // an interrupted connect that went through meanwhile
    if (errno != EINTR) return false;
  }
  return false;
}

// What is at path already, for a bind refused with EADDRINUSE: 1 when it is a socket nobody
// listens on (safe to replace), 0 with the reason otherwise.
int LeftOverSocket(const char* path, const sockaddr_un& address, char reason[kLineCapacity]) {
  struct stat existing;
  if (lstat(path, &existing) != 0) {
    SetReason(reason, "", path, ": ", errno);
    return 0;
  }
  if (!S_ISSOCK(existing.st_mode)) {
    SetReason(reason, "", path, " exists and is no socket");
    return 0;
  }
  // Without waiting: a host whose queue of joiners is full is alive too (EAGAIN).
  int probe = NewSocket(SOCK_NONBLOCK);
  if (probe < 0) {
    SetReason(reason, "", path, ": ", errno);
    return 0;
  }
  bool live = ConnectAddress(probe, address);
  int why = errno;
  close(probe);
  if (!live && why == ECONNREFUSED) return 1;
  SetReason(reason, "", path, " is in use");
  return 0;
}

int BindAndListen(int fd, const sockaddr_un& address) {
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  return listen(fd, kListenBacklog);
}

// base when it is an absolute path to a folder we may write and search, else nullptr.
const char* UsableBase(const char* base) {
  if (base == nullptr || base[0] != '/') return nullptr;
  struct stat folder;
  if (stat(base, &folder) != 0 || !S_ISDIR(folder.st_mode)) return nullptr;
  return access(base, W_OK | X_OK) == 0 ? base : nullptr;
}

// The private folder's pattern under base in folder; false when it and the socket's name would
// not fit an address.
bool FolderPattern(const char* base, char folder[kSocketPathCapacity]) {
  size_t baseLength = std::strlen(base);
  if (baseLength + (sizeof kFolderPattern - 1) + (sizeof kSocketName - 1) >=
      static_cast<size_t>(kSocketPathCapacity))
    return false;
  std::memcpy(folder, base, baseLength);
  std::memcpy(folder + baseLength, kFolderPattern, sizeof kFolderPattern);
  return true;
}

}  // namespace

int ListenAt(const char* path, char reason[kLineCapacity]) {
  sockaddr_un address;
  if (!AddressOf(path, address, reason)) return -1;
  int fd = NewSocket(SOCK_NONBLOCK);
  if (fd < 0) {
    SetReason(reason, "cannot listen at ", path, ": ", errno);
    return -1;
  }
  if (BindAndListen(fd, address) == 0) return fd;
  int why = errno;
  // A socket left by a game that ended without removing it: nobody answers there any more.
  if (why == EADDRINUSE && LeftOverSocket(path, address, reason) == 1) {
    if (unlink(path) == 0 && BindAndListen(fd, address) == 0) return fd;
    why = errno;
  } else if (why == EADDRINUSE) {
    close(fd);
    return -1;
  }
  SetReason(reason, "cannot listen at ", path, ": ", why);
  close(fd);
  return -1;
}

int ListenInPrivateFolder(char shownPath[kSocketPathCapacity], char reason[kLineCapacity]) {
  char folder[kSocketPathCapacity];
  const char* base = UsableBase(getenv("XDG_RUNTIME_DIR"));
  if (base == nullptr || !FolderPattern(base, folder)) FolderPattern(kFallbackBase, folder);
  if (mkdtemp(folder) == nullptr) {
    SetReason(reason, "cannot make a folder for the game's socket in ", folder, ": ", errno);
    return -1;
  }
  // mkdtemp's mode passes through the umask; the folder is made private whatever that is.
  if (chmod(folder, S_IRWXU) != 0) {
    SetReason(reason, "cannot make ", folder, " private: ", errno);
    rmdir(folder);
    return -1;
  }
  size_t folderLength = std::strlen(folder);
  std::memcpy(shownPath, folder, folderLength);
  std::memcpy(shownPath + folderLength, kSocketName, sizeof kSocketName);
  int fd = ListenAt(shownPath, reason);
  if (fd < 0) rmdir(folder);
  return fd;
}

void RemoveListening(const char* path, bool removeFolder) {
  unlink(path);
  if (!removeFolder) return;
  char folder[kSocketPathCapacity];
  size_t length = strnlen(path, kSocketPathCapacity);
  if (length >= static_cast<size_t>(kSocketPathCapacity)) return;
  std::memcpy(folder, path, length + 1);
  char* lastSlash = std::strrchr(folder, '/');
  if (lastSlash == nullptr || lastSlash == folder) return;  // no folder of ours to remove
  *lastSlash = '\0';
  rmdir(folder);
}

int AcceptPeer(int listenFd) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int ConnectTo(const char* path, char reason[kLineCapacity]) {
  sockaddr_un address;
  if (!AddressOf(path, address, reason)) return -1;
  int fd = NewSocket(0);
  if (fd < 0) {
    SetReason(reason, "cannot join ", path, ": ", errno);
    return -1;
  }
  // A blocking connect waits while the host's queue is full; this bounds the wait.
  timeval wait = {kConnectWaitSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (!ConnectAddress(fd, address)) {
    int why = errno;
    if (why == ENOENT || why == ECONNREFUSED)
      SetReason(reason, "nobody is hosting at ", path, "");
    else
      SetReason(reason, "cannot join ", path, ": ", why);
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    SetReason(reason, "cannot join ", path, ": ", errno);
    close(fd);
    return -1;
  }
  return fd;
}
