// The host's side of two screens: the listening socket, the handshakes of those who try to
// join, the joined player's connection, his screen's recent output, and the questions and file
// jobs sent to him. Everything waits through one loop that serves every descriptor, so a
// player who joins again is seen while the host's own player thinks.
#include "net/host.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/question.h"
#include "core/seats.h"
#include "deck/record_transfer.h"
#include "net/handshake.h"
#include "net/join_code.h"
#include "net/sockets.h"
#include "net/wire.h"

namespace {

constexpr int kHandshakeMs = 10000;  // a connection that has not proved the code by then goes
constexpr int kMostPending = 8;      // handshakes under way at once; more are closed at once
constexpr int kWaitTickMs = 250;     // the deadlines are looked at this often
constexpr int kByeMs = 2000;         // the farewell's longest wait for a slow joined side
constexpr size_t kHistoryCapacity = 1 << 18;  // a screen's latest output, for a rejoin
constexpr int kJoinedPlayer = 1;
constexpr int kMostWatchers = 8;
// A watcher this far behind cannot keep up: it is told so and dropped, never waited for.
constexpr size_t kWatcherBacklog = 1 << 18;
constexpr long kWatchGatherMs = 100;  // the watchers' screen is sent at least this far apart
// A watcher let go has this long to read what it was sent and why it goes.
constexpr long kWatcherLeaveMs = 10000;
// One try of a code a second from each address: a wrong or malformed proof makes its address
// wait this long before the next handshake; the latest addresses are kept.
constexpr long kTryGapMs = 1000;
constexpr int kTriesKept = 64;

// A connection that has not proved a code yet.
struct Pending {
  int fd;
  long deadline;  // milliseconds of the monotonic clock
  uint8_t peerKey[kPeerKeySize];
  HostHandshake handshake;
  Inbox inbox;
};

// A connection that has: its own sealed streams both ways and its queue of bytes to send.
struct Link {
  int fd = -1;
  Sealer sealer;
  Opener opener;
  Inbox inbox;
  Outbox outbox;
};

// A watcher's link, and whether it is being let go (told why, given until leaveBy to read it).
struct Watcher {
  Link link;
  bool leaving;
  long leaveBy;
};

// The latest output of one screen, to write it again for someone who joins (again).
struct ScreenHistory {
  char bytes[kHistoryCapacity];
  size_t written;    // every byte the screen was given, counted from the start
  size_t lastClear;  // where the screen was last cleared (a turn's start), in that count
  bool anyClear;
};

// When an address last tried a code and failed.
struct Try {
  uint8_t peerKey[kPeerKeySize];
  long when;
  bool used;
};

// What the game waits for from the joined side: the answer to a question or a file job's
// outcome, by its serial; sent again to a player who joins again.
struct Job {
  bool open;
  uint8_t type;      // what was sent: MSG_ASK, MSG_FILE_READ or MSG_FILE_WRITE
  uint8_t expected;  // what answers it
  uint32_t serial;
  uint8_t payload[kMaxPayload];
  size_t length;
  bool done;
  Message reply;
};

int listenFd = -1;
char socketPath[kSocketPathCapacity];    // the Unix socket's path, or empty on TCP
char socketFolder[kSocketPathCapacity];  // the private folder made for it, or empty
char shownAddress[kAddressCapacity];     // what a joiner or watcher types
uint8_t joinKey[kJoinKeySize];
uint8_t watchKey[kJoinKeySize];

Pending pending[kMostPending];
Link peer;
uint8_t peerFlags;
Watcher watchers[kMostWatchers];
Try tries[kTriesKept];
Message incoming;
Message scratch;

ScreenHistory history;       // the joined player's screen
ScreenHistory watchHistory;  // the watchers'

Job job;
uint32_t nextSerial = 1;
bool lastAskedRemotely;             // the question before this one was the joined player's
AnswerSource nextSource;            // the answer source the host stands before
bool sayLeft, sayBack, sayRefused;  // lines for the host's screen, said at the next safe point
int watchersCameOrWent;             // watchers joined (or left) since the last line about it

long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A line on the host's screen alone, on a line of its own.
void Note(const char* line) {
  uint8_t written = ConWriteTo(kLocalScreen);
  ConLineEnd();
  ConWrite(line);
  ConLineEnd();
  ConFlush();
  ConWriteTo(written);
}

int WatchersNow() {
  int count = 0;
  for (const Watcher& watcher : watchers)
    if (watcher.link.fd >= 0 && !watcher.leaving) ++count;
  return count;
}

void SayWhatHappened() {
  if (sayRefused) Note("Someone tried to join with a wrong code; the connection was closed.");
  if (sayLeft) Note("Player 1's terminal has gone; the game waits for it to join again.");
  if (sayBack) Note("Player 1 has joined.");
  if (watchersCameOrWent != 0) {
    char line[kLineCapacity];
    BoundedText text = StartText(line, kLineCapacity);
    Put(text, "Watchers now: ");
    PutInt(text, WatchersNow());
    Put(text, ".");
    Note(line);
  }
  sayRefused = sayLeft = sayBack = false;
  watchersCameOrWent = 0;
}

// ---- Tries of a code -------------------------------------------------------------------------

Try* TryOf(const uint8_t peerKey[kPeerKeySize]) {
  for (Try& each : tries)
    if (each.used && memcmp(each.peerKey, peerKey, kPeerKeySize) == 0) return &each;
  return nullptr;
}

// Whether peerKey must wait before it may try a code: it failed within kTryGapMs, or it has a
// handshake under way already (so tries cannot be made side by side). Only TCP peers have an
// address: a Unix socket's are this machine's users, whom its folder lets in or not.
bool MustWait(const uint8_t peerKey[kPeerKeySize], long now) {
  static const uint8_t kNoAddress[kPeerKeySize] = {};
  if (memcmp(peerKey, kNoAddress, kPeerKeySize) == 0) return false;
  const Try* last = TryOf(peerKey);
  if (last != nullptr && now - last->when < kTryGapMs) return true;
  for (const Pending& slot : pending)
    if (slot.fd >= 0 && memcmp(slot.peerKey, peerKey, kPeerKeySize) == 0) return true;
  return false;
}

void RememberFailedTry(const uint8_t peerKey[kPeerKeySize], long now) {
  Try* slot = TryOf(peerKey);
  if (slot == nullptr) {  // the oldest gives way
    slot = &tries[0];
    for (Try& each : tries) {
      if (!each.used) {
        slot = &each;
        break;
      }
      if (each.when < slot->when) slot = &each;
    }
  }
  memcpy(slot->peerKey, peerKey, kPeerKeySize);
  slot->when = now;
  slot->used = true;
}

// ---- Links -------------------------------------------------------------------------------------

void ClosePending(Pending& slot) {
  if (slot.fd >= 0) close(slot.fd);
  slot.fd = -1;
}

// Closes a connection that was just told why: what it sent and was not read is taken first (a
// bounded amount), so that closing does not reset the connection before the reason is read.
constexpr size_t kMostDrained = 1 << 16;
void RefuseAndClose(int fd, const Message& refusal) {
  SendWholeMessage(fd, refusal.type, refusal.payload, refusal.length, kWaitTickMs);
  shutdown(fd, SHUT_WR);
  uint8_t unread[4096];
  for (size_t drained = 0; drained < kMostDrained;) {
    ssize_t got = recv(fd, unread, sizeof unread, MSG_DONTWAIT);
    if (got <= 0) break;
    drained += static_cast<size_t>(got);
  }
  close(fd);
}

void CloseLink(Link& link) {
  if (link.fd >= 0) close(link.fd);
  link.fd = -1;
  ClearOutbox(link.outbox);
  link.inbox.length = 0;
}

void DropPeer() {
  if (peer.fd < 0) return;
  CloseLink(peer);
  sayLeft = true;
  sayBack = false;
}

void FlushToPeer() {
  if (peer.fd >= 0 && FlushOutbox(peer.fd, peer.outbox) < 0) DropPeer();
}

void QueueToPeer(uint8_t type, const uint8_t* payload, size_t length) {
  if (peer.fd < 0) return;
  // A joined side that stopped reading for so long is dropped; it gets the screen again when
  // it joins again.
  if (!QueueSealed(peer.outbox, peer.sealer, type, payload, length)) DropPeer();
}

void DropWatcher(Watcher& watcher) {
  if (watcher.link.fd < 0) return;
  if (!watcher.leaving) ++watchersCameOrWent;
  CloseLink(watcher.link);
  watcher.leaving = false;
}

// A watcher who cannot keep up is told so and let go; what it was sent still leaves first.
void LetWatcherGo(Watcher& watcher, const char* line) {
  uint8_t bye[1 + kLineOnWire];
  size_t length = strlen(line);
  bye[0] = 1;
  memcpy(bye + 1, line, length);
  if (!QueueSealed(watcher.link.outbox, watcher.link.sealer, MSG_BYE, bye, 1 + length)) {
    DropWatcher(watcher);
    return;
  }
  watcher.leaving = true;
  watcher.leaveBy = NowMs() + kWatcherLeaveMs;
  ++watchersCameOrWent;
}

void FlushToWatcher(Watcher& watcher) {
  if (watcher.link.fd < 0) return;
  int flushed = FlushOutbox(watcher.link.fd, watcher.link.outbox);
  if (flushed < 0 || (flushed == 1 && watcher.leaving)) DropWatcher(watcher);
}

void QueueToWatcher(Watcher& watcher, const uint8_t* bytes, size_t length) {
  if (watcher.link.fd < 0 || watcher.leaving) return;
  if (watcher.link.outbox.length > kWatcherBacklog ||
      !QueueSealed(watcher.link.outbox, watcher.link.sealer, MSG_OUTPUT, bytes, length))
    LetWatcherGo(watcher, "This screen could not keep up with the game and was let go.");
}

// Keeps bytes in kept's ring and notes where the latest clear among them begins (as before, a
// clear split between two flushes is not seen: the screen is then written from further back).
void KeepHistory(ScreenHistory& kept, const char* bytes, size_t length) {
  static const char kClearSequence[] = "\x1b[2J";
  constexpr size_t kClearLength = sizeof kClearSequence - 1;
  if (length >= kClearLength) {
    const char* last = bytes + length - kClearLength;  // the last place a clear may begin
    for (const char* at = bytes; at <= last;) {
      const char* escape =
          static_cast<const char*>(memchr(at, '\x1b', static_cast<size_t>(last - at) + 1));
      if (escape == nullptr) break;
      if (memcmp(escape, kClearSequence, kClearLength) == 0) {
        kept.lastClear = kept.written + static_cast<size_t>(escape - bytes);
        kept.anyClear = true;
      }
      at = escape + 1;
    }
  }
  // Of a stretch longer than the ring only its end stays.
  size_t skipped = length > kHistoryCapacity ? length - kHistoryCapacity : 0;
  size_t stays = length - skipped;
  size_t start = (kept.written + skipped) % kHistoryCapacity;
  size_t first = stays < kHistoryCapacity - start ? stays : kHistoryCapacity - start;
  memcpy(kept.bytes + start, bytes + skipped, first);
  memcpy(kept.bytes, bytes + skipped + first, stays - first);
  kept.written += length;
}

// The joined screen's output: kept for a rejoin and sent when someone is joined. Before the
// question that hands the joined player the game again, what he typed meanwhile is dropped
// there, before he sees it, so nothing he types for it is lost.
void SendToRemote(const char* bytes, size_t length) {
  KeepHistory(history, bytes, length);
  if (ConFlushIsForRead() && !lastAskedRemotely && PlayerAnswering(question) == kJoinedPlayer)
    QueueToPeer(MSG_DROP_TYPED, nullptr, 0);
  for (size_t sent = 0; sent < length && peer.fd >= 0;) {
    size_t chunk = length - sent < static_cast<size_t>(kMaxPayload) ? length - sent : kMaxPayload;
    QueueToPeer(MSG_OUTPUT, reinterpret_cast<const uint8_t*>(bytes + sent), chunk);
    sent += chunk;
  }
  // The question the joined player is about to be asked leaves with its ASK, in one send;
  // anything else at once (or, at the latest, when the host next waits).
  bool askFollows = ConFlushIsForRead() && PlayerAnswering(question) == kJoinedPlayer;
  if (!askFollows) FlushToPeer();
}

// What the watchers' screen was given since it was last sent to them, and when that was.
constexpr size_t kWatchPendingCapacity = 1 << 17;
uint8_t watchPending[kWatchPendingCapacity];
size_t watchPendingLength;
long lastWatchPush;

// Sends what the watchers have not had yet to each of them, as fast as each takes it.
void PushToWatchers() {
  if (watchPendingLength == 0) return;
  for (Watcher& watcher : watchers) {
    for (size_t sent = 0; sent < watchPendingLength && watcher.link.fd >= 0 && !watcher.leaving;) {
      size_t chunk = watchPendingLength - sent < static_cast<size_t>(kMaxPayload)
                         ? watchPendingLength - sent
                         : kMaxPayload;
      QueueToWatcher(watcher, watchPending + sent, chunk);
      sent += chunk;
    }
    FlushToWatcher(watcher);  // the whole stretch in one send, as far as the socket takes it
  }
  watchPendingLength = 0;
  lastWatchPush = NowMs();
}

// The watchers' screen: kept for a late watcher and sent to every watcher, gathered for up to
// kWatchGatherMs so that a game answered quickly costs one message a watcher per stretch, not
// one per question (the host's wait looks at it at least every kWaitTickMs).
void SendToWatchers(const char* bytes, size_t length) {
  KeepHistory(watchHistory, bytes, length);
  while (length > 0) {
    if (watchPendingLength == sizeof watchPending) PushToWatchers();
    size_t room = sizeof watchPending - watchPendingLength;
    size_t piece = length < room ? length : room;
    memcpy(watchPending + watchPendingLength, bytes, piece);
    watchPendingLength += piece;
    bytes += piece;
    length -= piece;
  }
  if (NowMs() - lastWatchPush >= kWatchGatherMs) PushToWatchers();
}

bool Flag(uint8_t flag) {
  return (peerFlags & flag) != 0;
}

// A screen written again for someone who joins (again): cleared, then the output since the
// screen was last cleared (the turn's start), else the latest from a line's start (all of it,
// when it all still fits), the question waited on included. send queues each piece.
void SendHistory(const ScreenHistory& kept, bool clear, void (*send)(const uint8_t*, size_t)) {
  if (clear) {
    static const char kClear[] = "\x1b[0m\x1b[2J\x1b[H";
    send(reinterpret_cast<const uint8_t*>(kClear), sizeof kClear - 1);
  }
  size_t first = kept.written > kHistoryCapacity ? kept.written - kHistoryCapacity : 0;
  if (first > 0) {
    while (first < kept.written && kept.bytes[first % kHistoryCapacity] != '\n') ++first;
    if (first < kept.written) ++first;
  }
  if (kept.anyClear && kept.lastClear >= first) first = kept.lastClear;
  uint8_t chunk[kMaxPayload];
  while (first < kept.written) {
    size_t length = 0;
    while (length < sizeof chunk && first < kept.written)
      chunk[length++] = static_cast<uint8_t>(kept.bytes[first++ % kHistoryCapacity]);
    send(chunk, length);
  }
}

void AttachScreen() {
  bool colour = Flag(SCREEN_COLOUR);
  ConAttachRemoteScreen(SendToRemote, colour, colour || Flag(SCREEN_OUTPUT_TERMINAL),
                        Flag(SCREEN_OUTPUT_TERMINAL));
}

// Hands a proven connection its sealed streams.
void TakeLink(Link& link, Pending& slot, const Sealer& sealer, const Opener& opener) {
  link.fd = slot.fd;
  slot.fd = -1;
  link.sealer = sealer;
  link.opener = opener;
  link.inbox.length = 0;
  ClearOutbox(link.outbox);
}

// A connection that proved the join code takes the seat, unless it is taken.
void AdmitPlayer(Pending& slot, const Message& welcome, uint8_t flags, const Sealer& sealer,
                 const Opener& opener) {
  if (peer.fd >= 0) {
    MakeRefusal("The seat is taken: player 1 is playing.", scratch);
    RefuseAndClose(slot.fd, scratch);
    slot.fd = -1;
    return;
  }
  if (!SendWholeMessage(slot.fd, welcome.type, welcome.payload, welcome.length, kWaitTickMs)) {
    ClosePending(slot);
    return;
  }
  TakeLink(peer, slot, sealer, opener);
  peerFlags = flags;
  bool again = history.written > 0;
  if (again) {
    AttachScreen();
    ConRemoteColoursUnknown();
    SendHistory(
        history, Flag(SCREEN_OUTPUT_TERMINAL) || Flag(SCREEN_COLOUR),
        [](const uint8_t* bytes, size_t length) { QueueToPeer(MSG_OUTPUT, bytes, length); });
  }
  if (job.open && !job.done) QueueToPeer(job.type, job.payload, job.length);
  FlushToPeer();
  sayBack = true;
  sayLeft = false;
}

// A connection that proved the watch code watches from the current turn's start, if a seat
// among the watchers is free.
void AdmitWatcher(Pending& slot, const Message& welcome, const Sealer& sealer,
                  const Opener& opener) {
  Watcher* free = nullptr;
  for (Watcher& watcher : watchers) {
    if (watcher.link.fd < 0) {
      free = &watcher;
      break;
    }
  }
  if (free == nullptr) {
    MakeRefusal("Every watcher's seat is taken.", scratch);
    RefuseAndClose(slot.fd, scratch);
    slot.fd = -1;
    return;
  }
  if (!SendWholeMessage(slot.fd, welcome.type, welcome.payload, welcome.length, kWaitTickMs)) {
    ClosePending(slot);
    return;
  }
  PushToWatchers();  // the others first: what is pending is in the history the new one gets
  TakeLink(free->link, slot, sealer, opener);
  free->leaving = false;
  static Watcher* joining;  // for the history's pieces, which a plain procedure queues
  joining = free;
  SendHistory(watchHistory, true,
              [](const uint8_t* bytes, size_t length) { QueueToWatcher(*joining, bytes, length); });
  FlushToWatcher(*free);
  ++watchersCameOrWent;
}

// A handshake that took too long counts as a failed try of its address, so that a peer that
// drips its bytes cannot hold a slot over and over without a pause.
void TimeOut(Pending& slot) {
  RememberFailedTry(slot.peerKey, NowMs());
  ClosePending(slot);
}

void ServePending(Pending& slot) {
  if (slot.fd < 0) return;
  ReadResult result = ReadMessage(slot.fd, slot.inbox, incoming);
  if (result == READ_NOTHING_YET) {
    if (NowMs() > slot.deadline) TimeOut(slot);
    return;
  }
  if (result == READ_MALFORMED) {  // told why, then dropped
    RememberFailedTry(slot.peerKey, NowMs());
    MakeRefusal("The join message was malformed.", scratch);
    RefuseAndClose(slot.fd, scratch);
    slot.fd = -1;
    return;
  }
  if (result != READ_MESSAGE) {
    ClosePending(slot);
    return;
  }
  uint8_t flags = 0;
  uint8_t kind = SEAT_PLAY;
  Sealer sealer;
  Opener opener;
  ProofVerdict verdict =
      CheckProof(slot.handshake, incoming, &kind, &flags, scratch, sealer, opener);
  if (verdict == PROOF_ACCEPTED) {
    Message welcome = scratch;
    if (kind == SEAT_WATCH)
      AdmitWatcher(slot, welcome, sealer, opener);
    else
      AdmitPlayer(slot, welcome, flags, sealer, opener);
    return;
  }
  RememberFailedTry(slot.peerKey, NowMs());
  if (verdict == PROOF_WRONG_CODE) sayRefused = true;
  RefuseAndClose(slot.fd, scratch);
  slot.fd = -1;
}

void AcceptNew() {
  for (;;) {
    uint8_t peerKey[kPeerKeySize];
    int fd = AcceptPeer(listenFd, peerKey);
    if (fd < 0) return;
    long now = NowMs();
    if (MustWait(peerKey, now)) {
      MakeRefusal("Too many tries from this address: wait a second, then try again.", scratch);
      RefuseAndClose(fd, scratch);
      continue;
    }
    Pending* slot = nullptr;
    for (Pending& p : pending) {
      if (p.fd < 0) {
        slot = &p;
        break;
      }
    }
    if (slot == nullptr) {  // more handshakes than the host takes at once
      close(fd);
      continue;
    }
    slot->fd = fd;
    slot->deadline = now + kHandshakeMs;
    memcpy(slot->peerKey, peerKey, kPeerKeySize);
    slot->inbox.length = 0;
    StartHostHandshake(slot->handshake, joinKey, watchKey, scratch);
    if (!SendWholeMessage(fd, scratch.type, scratch.payload, scratch.length, kWaitTickMs))
      ClosePending(*slot);
  }
}

// A message from the joined side: the reply the open job waits for, or a stale one; anything
// else drops the connection.
void TakeFromPeer(const Message& m) {
  bool reply = m.type == MSG_ANSWER || m.type == MSG_FILE_IMAGE || m.type == MSG_FILE_DONE;
  if (!reply || m.length < kSerialSize) {
    DropPeer();
    return;
  }
  if (!job.open || job.done || GetSerial(m.payload) != job.serial) return;  // answered before
  if (m.type != job.expected) {
    DropPeer();
    return;
  }
  job.reply = m;
  job.done = true;
}

void ServePeer() {
  while (peer.fd >= 0) {
    ReadResult result = ReadSealed(peer.fd, peer.inbox, peer.opener, incoming);
    if (result == READ_NOTHING_YET) break;
    if (result != READ_MESSAGE) {
      DropPeer();
      break;
    }
    TakeFromPeer(incoming);
  }
  FlushToPeer();
}

// A watcher says nothing but goodbye: its end, its BYE or anything else lets it go.
void ServeWatcher(Watcher& watcher) {
  ReadResult result =
      ReadSealed(watcher.link.fd, watcher.link.inbox, watcher.link.opener, incoming);
  if (result != READ_NOTHING_YET) DropWatcher(watcher);
}

// What poll found ready among fds (as CollectFds filled them): only those are read, so a wait
// that wakes for one descriptor costs no call on the others; the deadlines of handshakes and
// of watchers let go are looked at whatever woke the wait.
void ServeReady(const struct pollfd* fds, int count) {
  long now = NowMs();
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    int fd = fds[i].fd;
    bool readable = (fds[i].revents & ~POLLOUT) != 0;
    if (fd == listenFd) {
      AcceptNew();
    } else if (fd == peer.fd) {
      if (readable) {
        ServePeer();
      } else {
        FlushToPeer();
      }
    } else {
      for (Pending& slot : pending)
        if (slot.fd == fd) ServePending(slot);
      for (Watcher& watcher : watchers) {
        if (watcher.link.fd != fd) continue;
        if (readable) ServeWatcher(watcher);
        FlushToWatcher(watcher);
      }
    }
  }
  for (Pending& slot : pending)
    if (slot.fd >= 0 && now > slot.deadline) TimeOut(slot);
  if (now - lastWatchPush >= kWatchGatherMs) PushToWatchers();
  for (Watcher& watcher : watchers)
    if (watcher.link.fd >= 0 && watcher.leaving && now > watcher.leaveBy) DropWatcher(watcher);
}

constexpr int kMostFds = 2 + kMostPending + kMostWatchers;

int CollectFds(struct pollfd* fds, int capacity) {
  int count = 0;
  if (listenFd >= 0 && count < capacity) fds[count++] = {listenFd, POLLIN, 0};
  if (peer.fd >= 0 && count < capacity) {
    short events = static_cast<short>(POLLIN | (OutboxEmpty(peer.outbox) ? 0 : POLLOUT));
    fds[count++] = {peer.fd, events, 0};
  }
  for (const Pending& slot : pending) {
    if (slot.fd >= 0 && count < capacity) fds[count++] = {slot.fd, POLLIN, 0};
  }
  for (const Watcher& watcher : watchers) {
    if (watcher.link.fd < 0 || count >= capacity) continue;
    short events = static_cast<short>(POLLIN | (OutboxEmpty(watcher.link.outbox) ? 0 : POLLOUT));
    fds[count++] = {watcher.link.fd, events, 0};
  }
  return count;
}

// The wait work while the host's own keyboard is read.
void ServeWhileReading(const struct pollfd* fds, int count) {
  ServeReady(fds, count);
  SayWhatHappened();
}

// One wait of the host's own: until a descriptor is ready or a tick passes, then what is
// ready is served. False when poll fails for good.
bool ServeOnce() {
  struct pollfd fds[kMostFds];
  int count = CollectFds(fds, kMostFds);
  if (poll(fds, static_cast<nfds_t>(count), kWaitTickMs) < 0 && errno != EINTR) return false;
  ServeReady(fds, count);
  return true;
}

// Serves everything until the open job is done.
void WaitForJob() {
  while (!job.done && ServeOnce()) SayWhatHappened();
}

// Sends a job to the joined side (or keeps it for whoever joins) and waits for its reply.
const Message& RunJob(uint8_t type, uint8_t expected, const uint8_t* body, size_t length) {
  job.open = true;
  job.done = false;
  job.type = type;
  job.expected = expected;
  job.serial = nextSerial++;
  PutSerial(job.payload, job.serial);
  memcpy(job.payload + kSerialSize, body, length);
  job.length = kSerialSize + length;
  QueueToPeer(job.type, job.payload, job.length);
  FlushToPeer();
  WaitForJob();
  job.open = false;
  return job.reply;
}

// ASK's second byte.
constexpr uint8_t kAskLine = 1;  // a line is wanted, else a key

// Player 1's questions are asked at the joined terminal; the others are the keyboard's here.
int SeatAnswer(bool line, uint8_t* out, int capacity) {
  if (PlayerAnswering(question) != kJoinedPlayer) {
    lastAskedRemotely = false;
    return nextSource != nullptr ? nextSource(line, out, capacity) : -1;
  }
  uint8_t how = line ? kAskLine : 0;
  lastAskedRemotely = true;
  // Keys typed here while he answers are no answers: they go before this keyboard's next read.
  ConDropTypedAheadAtNextRead();
  for (;;) {
    const Message& reply = RunJob(MSG_ASK, MSG_ANSWER, &how, 1);
    int length = static_cast<int>(reply.length) - kSerialSize;
    const uint8_t* answer = reply.payload + kSerialSize;
    bool fits =
        line ? length <= capacity && memchr(answer, '\n', static_cast<size_t>(length)) == nullptr
             : length == 1;
    if (!fits) {  // not an answer to this question: the connection is no good
      DropPeer();
      SayWhatHappened();
      continue;
    }
    memcpy(out, answer, static_cast<size_t>(length));
    // The host's screen shows it as the computer's answers are shown; the joined terminal
    // shows it as its own keyboard did.
    ConGivenAnswerShownOn(kLocalScreen | kWatchScreen);
    return length;
  }
}

// ---- The joined player's deck files ---------------------------------------------------------

constexpr uint8_t kJobFailed = 0;
constexpr uint8_t kJobDone = 1;

// The reason the joined side gave, as the screen shows outside text, NUL-terminated.
void CopyReason(const Message& reply, char* reason, int capacity) {
  int length = static_cast<int>(reply.length) - kSerialSize - 1;
  if (length < 0) length = 0;
  SafeText(reply.payload + kSerialSize + 1, length, reason, capacity);
  if (length == 0) {
    BoundedText text = StartText(reason, capacity);
    Put(text, "The other terminal could not do it.");
  }
}

bool RemoteRead(const char* path, uint8_t* image, long* got, char* reason, int capacity) {
  size_t nameLength = strlen(path);
  if (nameLength > static_cast<size_t>(kPathCapacityOnWire)) nameLength = kPathCapacityOnWire;
  const Message& reply =
      RunJob(MSG_FILE_READ, MSG_FILE_IMAGE, reinterpret_cast<const uint8_t*>(path), nameLength);
  *got = 0;
  if (reply.length < kSerialSize + 1 || reply.payload[kSerialSize] != kJobDone) {
    CopyReason(reply, reason, capacity);
    return false;
  }
  long length = static_cast<long>(reply.length) - kSerialSize - 1;
  if (length > kDeckFileSize + 1) length = kDeckFileSize + 1;  // refused by its size
  memcpy(image, reply.payload + kSerialSize + 1, static_cast<size_t>(length));
  *got = length;
  return true;
}

bool RemoteWrite(const char* path, const uint8_t* image, char* reason, int capacity) {
  uint8_t body[2 + kPathCapacityOnWire + kDeckFileSize];
  size_t nameLength = strlen(path);
  if (nameLength > static_cast<size_t>(kPathCapacityOnWire)) nameLength = kPathCapacityOnWire;
  body[0] = static_cast<uint8_t>(nameLength >> 8);
  body[1] = static_cast<uint8_t>(nameLength);
  memcpy(body + 2, path, nameLength);
  memcpy(body + 2 + nameLength, image, kDeckFileSize);
  const Message& reply =
      RunJob(MSG_FILE_WRITE, MSG_FILE_DONE, body, 2 + nameLength + kDeckFileSize);
  if (reply.length >= kSerialSize + 1 && reply.payload[kSerialSize] == kJobDone) {
    if (capacity > 0) reason[0] = '\0';
    return true;
  }
  CopyReason(reply, reason, capacity);
  return false;
}

const RemoteDeckFiles kRemoteFiles = {RemoteRead, RemoteWrite};

// ---- The end ---------------------------------------------------------------------------------

// The joined side and the watchers are told the game is over, with the code it ends with, and
// the socket goes.
void EndHosting(int code) {
  ConFlush();  // what the game wrote last reaches every screen first
  uint8_t bye[1 + kLineOnWire];
  static const char kLine[] = "The host has ended the game.";
  bye[0] = static_cast<uint8_t>(code);
  memcpy(bye + 1, kLine, sizeof kLine - 1);
  QueueToPeer(MSG_BYE, bye, sizeof kLine);
  PushToWatchers();
  for (Watcher& watcher : watchers) {
    if (watcher.link.fd < 0 || watcher.leaving) continue;
    if (!QueueSealed(watcher.link.outbox, watcher.link.sealer, MSG_BYE, bye, sizeof kLine))
      DropWatcher(watcher);
    watcher.leaving = true;
  }
  long until = NowMs() + kByeMs;
  for (;;) {
    struct pollfd fds[kMostFds];
    int count = 0;
    if (peer.fd >= 0 && !OutboxEmpty(peer.outbox)) fds[count++] = {peer.fd, POLLOUT, 0};
    for (const Watcher& watcher : watchers)
      if (watcher.link.fd >= 0 && !OutboxEmpty(watcher.link.outbox))
        fds[count++] = {watcher.link.fd, POLLOUT, 0};
    if (count == 0 || NowMs() >= until) break;
    poll(fds, static_cast<nfds_t>(count), kWaitTickMs);
    FlushToPeer();
    for (Watcher& watcher : watchers) FlushToWatcher(watcher);
  }
  CloseLink(peer);
  for (Watcher& watcher : watchers) CloseLink(watcher.link);
  ConAttachRemoteScreen(nullptr, false, false, false);
  ConAttachWatchScreen(nullptr);
  for (Pending& slot : pending) ClosePending(slot);
  if (listenFd >= 0) close(listenFd);
  listenFd = -1;
  if (socketPath[0] != '\0') RemoveListening(socketPath, socketFolder[0] != '\0');
  socketPath[0] = '\0';
}

// A signal that ends the program takes the socket away too (async-signal-safe).
void EndForSignal() {
  if (socketPath[0] != '\0') unlink(socketPath);
  if (socketFolder[0] != '\0') rmdir(socketFolder);
}

// Listens where address says (null: a fresh Unix socket in a private folder); false with the
// reason in line.
bool Listen(const char* address, char line[kLineCapacity]) {
  if (address != nullptr && IsTcpAddress(address)) {
    listenFd = ListenTcp(address, shownAddress, line);
    return listenFd >= 0;
  }
  if (address != nullptr) {
    listenFd = ListenAt(address, line);
    if (listenFd >= 0) {
      BoundedText path = StartText(socketPath, kSocketPathCapacity);
      Put(path, address);
    }
  } else {
    listenFd = ListenInPrivateFolder(socketPath, line);
    if (listenFd >= 0) {
      BoundedText folder = StartText(socketFolder, kSocketPathCapacity);
      Put(folder, socketPath);
      char* slash = strrchr(socketFolder, '/');
      if (slash != nullptr) *slash = '\0';
    }
  }
  BoundedText shown = StartText(shownAddress, kAddressCapacity);
  Put(shown, socketPath);
  return listenFd >= 0;
}

// A fresh code, shown after label, and the key derived from it.
void ShowNewCode(const char* label, uint8_t key[kJoinKeySize]) {
  char code[kJoinCodeCapacity];
  char symbols[kJoinCodeSymbols + 1];
  MakeJoinCode(code);
  NormaliseJoinCode(code, strlen(code), symbols);
  JoinKey(symbols, key);
  ConWrite(label);
  ConWrite(code);
  ConLineEnd();
  memset(code, 0, sizeof code);
  memset(symbols, 0, sizeof symbols);
}

}  // namespace

bool HostStart(const char* address, char* reason, int reasonCapacity) {
  char line[kLineCapacity] = {};
  BoundedText why = StartText(reason, reasonCapacity);
  if (!NetStart()) {
    Put(why, "vellumar: the cryptographic library cannot start");
    return false;
  }
  for (Pending& slot : pending) slot.fd = -1;
  if (!Listen(address, line)) {
    Put(why, "vellumar: cannot host: ");
    Put(why, line);
    return false;
  }
  ConSetEndingWork(EndForSignal);
  ConAddShutdownWork(EndHosting);
  // Shown on this screen only: the codes are the game's secrets, never recorded.
  uint8_t written = ConWriteTo(kLocalScreen);
  ShowNewCode("Join code: ", joinKey);
  ShowNewCode("Watch code: ", watchKey);
  ConWrite("Join with: vellumar --join=");
  ConWrite(shownAddress);
  ConLineEnd();
  ConWrite("Watch with: vellumar --watch=");
  ConWrite(shownAddress);
  ConLineEnd();
  if (IsTcpAddress(shownAddress)) {
    if (strncmp(shownAddress, "0.0.0.0:", 8) == 0 || strncmp(shownAddress, "[::]:", 5) == 0)
      ConWrite("From another machine, put this machine's address in place of that one.");
    else if (strncmp(shownAddress, "127.", 4) == 0 || strncmp(shownAddress, "[::1]", 5) == 0)
      ConWrite("Only this machine can reach it (an ssh forward brings a friend's terminal here).");
    ConLineEnd();
    ConWrite("A wrong code is refused; each address may try once a second.");
    ConLineEnd();
  }
  ConWrite("Waiting for player 1 to join...");
  ConLineEnd();
  ConFlush();
  ConAttachWatchScreen(SendToWatchers);
  // The game starts once someone has joined.
  job.open = false;
  while (peer.fd < 0 && ServeOnce()) {
    sayLeft = sayBack = false;
    if (sayRefused || watchersCameOrWent != 0) SayWhatHappened();
  }
  AttachScreen();
  ConWrite("Player 1 has joined.");
  ConLineEnd();
  ConWriteTo(written);
  return true;
}

void HostInstall() {
  SetSeats(SEATS_TWO_SCREENS);
  ConShowTypedAnswersOn(kRemoteScreen | kWatchScreen);
  SetRemoteDeckFiles(&kRemoteFiles);
  AnswerSource current = ConAnswerSource();
  if (current != SeatAnswer) nextSource = current;
  ConSetAnswerSource(SeatAnswer);
  ConSetWaitWork(CollectFds, ServeWhileReading);
}
