// Listening, accepting and connecting on Unix-domain and TCP sockets, and the private folder of a
// game.
#include "net/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

constexpr int kListenBacklog = 4;    // connections that may wait to be refused or accepted
constexpr int kConnectAttempts = 8;  // tries of a connect that a signal interrupts
constexpr char kLoopbackHost[] = "127.0.0.1";  // the host of ":PORT"
constexpr int kPortCapacity = 6;               // "65535" and a NUL
// The keep-alive: probes after this many idle seconds, then every kProbeGapSeconds, the
// connection given up after kProbes unanswered; data unacknowledged for kUnackedMs ends it too.
constexpr int kIdleSeconds = 5;
constexpr int kProbeGapSeconds = 2;
constexpr int kProbes = 4;
constexpr int kUnackedMs = 14000;
static_assert(kIdleSeconds + kProbeGapSeconds * kProbes <= kDeadPeerSeconds &&
                  kUnackedMs <= kDeadPeerSeconds * 1000,
              "a dead peer is seen within kDeadPeerSeconds");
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

// The host and port of a TCP address, copied with bounds: "" for ":PORT" becomes the loopback,
// "[v6]" loses its brackets. False when they do not fit or the port is no number up to 65535.
bool SplitTcp(const char* address, char host[kAddressCapacity], char port[kPortCapacity]) {
  size_t length = strnlen(address, kAddressCapacity);
  if (length >= static_cast<size_t>(kAddressCapacity)) return false;
  const char* colon = std::strrchr(address, ':');
  if (colon == nullptr) return false;
  size_t portLength = length - static_cast<size_t>(colon + 1 - address);
  if (portLength == 0 || portLength >= static_cast<size_t>(kPortCapacity)) return false;
  long number = 0;
  for (size_t at = 0; at < portLength; ++at) {
    char digit = colon[1 + at];
    if (digit < '0' || digit > '9') return false;
    number = number * 10 + (digit - '0');
  }
  if (number > 65535) return false;
  std::memcpy(port, colon + 1, portLength);
  port[portLength] = '\0';
  const char* first = address;
  size_t hostLength = static_cast<size_t>(colon - address);
  if (hostLength >= 2 && first[0] == '[' && first[hostLength - 1] == ']') {
    ++first;
    hostLength -= 2;
  }
  if (hostLength == 0) {
    std::memcpy(host, kLoopbackHost, sizeof kLoopbackHost);
    return true;
  }
  std::memcpy(host, first, hostLength);
  host[hostLength] = '\0';
  return true;
}

void TcpReason(char reason[kLineCapacity], const char* before, const char* address,
               const char* why) {
  BoundedText line = StartText(reason, kLineCapacity);
  Put(line, before);
  PutOutsideText(line, address);
  Put(line, ": ");
  Put(line, why);
}

// The addresses host and port name (numeric or looked up); null with the reason when none.
addrinfo* LookUp(const char* address, bool passive, char reason[kLineCapacity]) {
  char host[kAddressCapacity];
  char port[kPortCapacity];
  if (!SplitTcp(address, host, port)) {
    TcpReason(reason, "no TCP address ", address, "HOST:PORT with a port up to 65535");
    return nullptr;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* found = nullptr;
  int failed = getaddrinfo(host, port, &hints, &found);
  if (failed != 0) {
    TcpReason(reason, "cannot find ", address, gai_strerror(failed));
    return nullptr;
  }
  return found;
}

// A TCP connection's options: keys leave at once, not gathered with the next ones, and a dead
// peer is seen by the keep-alive.
void SetTcpOptions(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  int idle = kIdleSeconds, gap = kProbeGapSeconds, probes = kProbes;
  unsigned int unacked = kUnackedMs;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &gap, sizeof gap);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacked, sizeof unacked);
}

// The address a socket is bound to, as HOST:PORT ([HOST]:PORT for IPv6).
void ShowBound(int fd, char shown[kAddressCapacity]) {
  sockaddr_storage bound;
  socklen_t size = sizeof bound;
  shown[0] = '\0';
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return;
  char host[INET6_ADDRSTRLEN] = "";
  int port = 0;
  bool six = bound.ss_family == AF_INET6;
  if (six) {
    const sockaddr_in6& in = reinterpret_cast<const sockaddr_in6&>(bound);
    inet_ntop(AF_INET6, &in.sin6_addr, host, sizeof host);
    port = ntohs(in.sin6_port);
  } else {
    const sockaddr_in& in = reinterpret_cast<const sockaddr_in&>(bound);
    inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    port = ntohs(in.sin_port);
  }
  BoundedText line = StartText(shown, kAddressCapacity);
  if (six) Put(line, "[");
  Put(line, host);
  if (six) Put(line, "]");
  Put(line, ":");
  PutInt(line, port);
}

// Connects a non-blocking fd to one address, waiting until deadline (monotonic milliseconds).
// 0 once connected, else the error.
int ConnectWaiting(int fd, const sockaddr* address, socklen_t size, int waitMs) {
  if (connect(fd, address, size) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  pollfd watched = {fd, POLLOUT, 0};
  int ready = poll(&watched, 1, waitMs);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int failure = 0;
  socklen_t failureSize = sizeof failure;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &failureSize) != 0) return errno;
  return failure;
}

int ConnectTcp(const char* address, int waitSeconds, char reason[kLineCapacity], bool* nobody) {
  addrinfo* found = LookUp(address, false, reason);
  if (found == nullptr) return -1;
  int why = ECONNREFUSED;
  for (addrinfo* each = found; each != nullptr; each = each->ai_next) {
    int fd = socket(each->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      why = errno;
      continue;
    }
    SetTcpOptions(fd);
    why = ConnectWaiting(fd, each->ai_addr, each->ai_addrlen, waitSeconds * 1000);
    if (why == 0) {
      freeaddrinfo(found);
      return fd;
    }
    close(fd);
  }
  freeaddrinfo(found);
  if (why == ECONNREFUSED) {
    *nobody = true;
    TcpReason(reason, "nobody is hosting at ", address, "the connection was refused");
  } else {
    TcpReason(reason, "cannot join ", address, strerror(why));
  }
  return -1;
}

}  // namespace

bool IsTcpAddress(const char* address) {
  if (address == nullptr || std::strchr(address, '/') != nullptr) return false;
  char host[kAddressCapacity];
  char port[kPortCapacity];
  return SplitTcp(address, host, port);
}

int ListenTcp(const char* address, char shown[kAddressCapacity], char reason[kLineCapacity]) {
  addrinfo* found = LookUp(address, true, reason);
  if (found == nullptr) return -1;
  int why = 0;
  for (addrinfo* each = found; each != nullptr; each = each->ai_next) {
    int fd = socket(each->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      why = errno;
      continue;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, each->ai_addr, each->ai_addrlen) == 0 && listen(fd, kListenBacklog) == 0) {
      freeaddrinfo(found);
      ShowBound(fd, shown);
      return fd;
    }
    why = errno;
    close(fd);
  }
  freeaddrinfo(found);
  TcpReason(reason, "cannot listen at ", address, strerror(why));
  return -1;
}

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

int AcceptPeer(int listenFd, uint8_t peerKey[kPeerKeySize]) {
  for (;;) {
    sockaddr_storage from;
    socklen_t size = sizeof from;
    int fd =
        accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    std::memset(peerKey, 0, kPeerKeySize);
    if (fd < 0) return fd;
    if (from.ss_family == AF_INET) {
      SetTcpOptions(fd);
      const sockaddr_in& in = reinterpret_cast<const sockaddr_in&>(from);
      std::memcpy(peerKey, &in.sin_addr, sizeof in.sin_addr);
    } else if (from.ss_family == AF_INET6) {
      SetTcpOptions(fd);
      const sockaddr_in6& in = reinterpret_cast<const sockaddr_in6&>(from);
      peerKey[kPeerKeySize - 1] = 6;  // never the same key as an IPv4 address
      std::memcpy(peerKey, &in.sin6_addr, 8);
    }
    return fd;
  }
}

int ConnectTo(const char* path, int waitSeconds, char reason[kLineCapacity], bool* nobody) {
  *nobody = false;
  if (IsTcpAddress(path)) return ConnectTcp(path, waitSeconds, reason, nobody);
  sockaddr_un address;
  if (!AddressOf(path, address, reason)) return -1;
  int fd = NewSocket(0);
  if (fd < 0) {
    SetReason(reason, "cannot join ", path, ": ", errno);
    return -1;
  }
  // A blocking connect waits while the host's queue is full; this bounds the wait.
  timeval wait = {waitSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (!ConnectAddress(fd, address)) {
    int why = errno;
    *nobody = why == ENOENT || why == ECONNREFUSED;
    if (*nobody)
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
