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
constexpr int kMostPending = 4;      // handshakes under way at once; more wait in the backlog
constexpr int kWaitTickMs = 250;     // the deadlines are looked at this often
constexpr int kByeMs = 2000;         // the farewell's longest wait for a slow joined side
constexpr size_t kHistoryCapacity = 1 << 18;  // the joined screen's latest output, for a rejoin
constexpr int kJoinedPlayer = 1;

// A connection that has not proved the code yet.
struct Pending {
  int fd;
  long deadline;  // milliseconds of the monotonic clock
  HostHandshake handshake;
  Inbox inbox;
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
char socketPath[kSocketPathCapacity];
char socketFolder[kSocketPathCapacity];  // the private folder made for it, or empty
uint8_t joinKey[kJoinKeySize];

Pending pending[kMostPending];
int peerFd = -1;
uint8_t peerFlags;
Inbox peerInbox;
Outbox outbox;
Message incoming;
Message scratch;

char history[kHistoryCapacity];
size_t historyWritten;  // every byte the joined screen was given, counted from the start
size_t lastClear;       // where the joined screen was last cleared (a turn's start), in that count
bool anyClear;

Job job;
uint32_t nextSerial = 1;
bool lastAskedRemotely;             // the question before this one was the joined player's
AnswerSource nextSource;            // the answer source the host stands before
bool sayLeft, sayBack, sayRefused;  // lines for the host's screen, said at the next safe point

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

void SayWhatHappened() {
  if (sayRefused) Note("Someone tried to join with a wrong join code; the connection was closed.");
  if (sayLeft) Note("Player 1's terminal has gone; the game waits for it to join again.");
  if (sayBack) Note("Player 1 has joined.");
  sayRefused = sayLeft = sayBack = false;
}

void ClosePending(Pending& slot) {
  if (slot.fd >= 0) close(slot.fd);
  slot.fd = -1;
}

// Closes a connection that was just told why: what it sent and was not read is taken first (a
// bounded amount), so that closing does not reset the connection before the reason is read.
constexpr size_t kMostDrained = 1 << 16;
void RefuseAndClose(Pending& slot, const Message& refusal) {
  SendWholeMessage(slot.fd, refusal.type, refusal.payload, refusal.length, kWaitTickMs);
  shutdown(slot.fd, SHUT_WR);
  uint8_t unread[4096];
  for (size_t drained = 0; drained < kMostDrained;) {
    ssize_t got = recv(slot.fd, unread, sizeof unread, MSG_DONTWAIT);
    if (got <= 0) break;
    drained += static_cast<size_t>(got);
  }
  ClosePending(slot);
}

void DropPeer() {
  if (peerFd < 0) return;
  close(peerFd);
  peerFd = -1;
  ClearOutbox(outbox);
  peerInbox.length = 0;
  sayLeft = true;
  sayBack = false;
}

void FlushToPeer() {
  if (peerFd >= 0 && FlushOutbox(peerFd, outbox) < 0) DropPeer();
}

void QueueToPeer(uint8_t type, const uint8_t* payload, size_t length) {
  if (peerFd < 0) return;
  // A joined side that stopped reading for so long is dropped; it gets the screen again when
  // it joins again.
  if (!QueueMessage(outbox, type, payload, length)) DropPeer();
}

void KeepHistory(const char* bytes, size_t length) {
  static const char kClearSequence[] = "\x1b[2J";
  constexpr size_t kClearLength = sizeof kClearSequence - 1;
  for (size_t i = 0; i < length; ++i) {
    history[(historyWritten + i) % kHistoryCapacity] = bytes[i];
    if (i + kClearLength <= length && memcmp(bytes + i, kClearSequence, kClearLength) == 0) {
      lastClear = historyWritten + i;
      anyClear = true;
    }
  }
  historyWritten += length;
}

// The joined screen's output: kept for a rejoin and sent when someone is joined. Before the
// question that hands the joined player the game again, what he typed meanwhile is dropped
// there, before he sees it, so nothing he types for it is lost.
void SendToRemote(const char* bytes, size_t length) {
  KeepHistory(bytes, length);
  if (ConFlushIsForRead() && !lastAskedRemotely && PlayerAnswering(question) == kJoinedPlayer)
    QueueToPeer(MSG_DROP_TYPED, nullptr, 0);
  for (size_t sent = 0; sent < length && peerFd >= 0;) {
    size_t chunk = length - sent < static_cast<size_t>(kMaxPayload) ? length - sent : kMaxPayload;
    QueueToPeer(MSG_OUTPUT, reinterpret_cast<const uint8_t*>(bytes + sent), chunk);
    sent += chunk;
  }
  // The question the joined player is about to be asked leaves with its ASK, in one send;
  // anything else at once (or, at the latest, when the host next waits).
  bool askFollows = ConFlushIsForRead() && PlayerAnswering(question) == kJoinedPlayer;
  if (!askFollows) FlushToPeer();
}

bool Flag(uint8_t flag) {
  return (peerFlags & flag) != 0;
}

// The screen written again for a player who joins again: cleared, then the output since the
// screen was last cleared (the turn's start), else the latest from a line's start (all of it,
// when it all still fits), the question waited on included.
void SendHistory() {
  if (Flag(SCREEN_OUTPUT_TERMINAL) || Flag(SCREEN_COLOUR)) {
    static const char kClear[] = "\x1b[0m\x1b[2J\x1b[H";
    QueueToPeer(MSG_OUTPUT, reinterpret_cast<const uint8_t*>(kClear), sizeof kClear - 1);
  }
  size_t first = historyWritten > kHistoryCapacity ? historyWritten - kHistoryCapacity : 0;
  if (first > 0) {
    while (first < historyWritten && history[first % kHistoryCapacity] != '\n') ++first;
    if (first < historyWritten) ++first;
  }
  if (anyClear && lastClear >= first) first = lastClear;
  uint8_t chunk[kMaxPayload];
  while (first < historyWritten && peerFd >= 0) {
    size_t length = 0;
    while (length < sizeof chunk && first < historyWritten)
      chunk[length++] = static_cast<uint8_t>(history[first++ % kHistoryCapacity]);
    QueueToPeer(MSG_OUTPUT, chunk, length);
  }
}

void AttachScreen() {
  bool colour = Flag(SCREEN_COLOUR);
  ConAttachRemoteScreen(SendToRemote, colour, colour || Flag(SCREEN_OUTPUT_TERMINAL),
                        Flag(SCREEN_OUTPUT_TERMINAL));
}

// A connection that proved the code takes the seat, unless it is taken.
void Admit(Pending& slot, const Message& welcome, uint8_t flags) {
  if (peerFd >= 0) {
    MakeRefusal("The seat is taken: player 1 is playing.", scratch);
    RefuseAndClose(slot, scratch);
    return;
  }
  if (!SendWholeMessage(slot.fd, welcome.type, welcome.payload, welcome.length, kWaitTickMs)) {
    ClosePending(slot);
    return;
  }
  peerFd = slot.fd;
  slot.fd = -1;
  peerFlags = flags;
  peerInbox.length = 0;
  ClearOutbox(outbox);
  bool again = historyWritten > 0;
  if (again) {
    AttachScreen();
    ConRemoteColoursUnknown();
    SendHistory();
  }
  if (job.open && !job.done) QueueToPeer(job.type, job.payload, job.length);
  FlushToPeer();
  sayBack = true;
  sayLeft = false;
}

void ServePending(Pending& slot) {
  if (slot.fd < 0) return;
  ReadResult result = ReadMessage(slot.fd, slot.inbox, incoming);
  if (result == READ_NOTHING_YET) {
    if (NowMs() > slot.deadline) ClosePending(slot);
    return;
  }
  if (result == READ_MALFORMED) {  // told why, then dropped
    MakeRefusal("The join message was malformed.", scratch);
    RefuseAndClose(slot, scratch);
    return;
  }
  if (result != READ_MESSAGE) {
    ClosePending(slot);
    return;
  }
  uint8_t flags = 0;
  ProofVerdict verdict = CheckProof(slot.handshake, incoming, &flags, scratch);
  if (verdict == PROOF_ACCEPTED) {
    Message welcome = scratch;
    Admit(slot, welcome, flags);
    return;
  }
  if (verdict == PROOF_WRONG_CODE) sayRefused = true;
  RefuseAndClose(slot, scratch);
}

void AcceptNew() {
  for (;;) {
    int fd = AcceptPeer(listenFd);
    if (fd < 0) return;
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
    slot->deadline = NowMs() + kHandshakeMs;
    slot->inbox.length = 0;
    StartHostHandshake(slot->handshake, joinKey, scratch);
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
  while (peerFd >= 0) {
    ReadResult result = ReadMessage(peerFd, peerInbox, incoming);
    if (result == READ_NOTHING_YET) break;
    if (result != READ_MESSAGE) {
      DropPeer();
      break;
    }
    TakeFromPeer(incoming);
  }
  FlushToPeer();
}

// Everything that may be ready: new connections, handshakes, the joined side.
// What poll found ready among fds (as CollectFds filled them): only those are read, so a wait
// that wakes for one descriptor costs no call on the others; a handshake's deadline is looked
// at whatever woke the wait.
void ServeReady(const struct pollfd* fds, int count) {
  long now = NowMs();
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    int fd = fds[i].fd;
    if (fd == listenFd) {
      AcceptNew();
    } else if (fd == peerFd) {
      if ((fds[i].revents & ~POLLOUT) != 0) {
        ServePeer();
      } else {
        FlushToPeer();
      }
    } else {
      for (Pending& slot : pending)
        if (slot.fd == fd) ServePending(slot);
    }
  }
  for (Pending& slot : pending)
    if (slot.fd >= 0 && now > slot.deadline) ClosePending(slot);
}

int CollectFds(struct pollfd* fds, int capacity) {
  int count = 0;
  if (listenFd >= 0 && count < capacity) fds[count++] = {listenFd, POLLIN, 0};
  if (peerFd >= 0 && count < capacity) {
    short events = static_cast<short>(POLLIN | (OutboxEmpty(outbox) ? 0 : POLLOUT));
    fds[count++] = {peerFd, events, 0};
  }
  for (const Pending& slot : pending) {
    if (slot.fd >= 0 && count < capacity) fds[count++] = {slot.fd, POLLIN, 0};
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
  struct pollfd fds[kMostPending + 2];
  int count = CollectFds(fds, kMostPending + 2);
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
    ConGivenAnswerShownOn(kLocalScreen);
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

// The joined side is told the game is over, with the code it ends with, and the socket goes.
void EndHosting(int code) {
  ConFlush();  // what the game wrote last reaches both screens first
  if (peerFd >= 0) {
    uint8_t bye[1 + kLineOnWire];
    static const char kLine[] = "The host has ended the game.";
    bye[0] = static_cast<uint8_t>(code);
    memcpy(bye + 1, kLine, sizeof kLine - 1);
    QueueToPeer(MSG_BYE, bye, sizeof kLine);
    long until = NowMs() + kByeMs;
    while (peerFd >= 0 && !OutboxEmpty(outbox) && NowMs() < until) {
      struct pollfd fd = {peerFd, POLLOUT, 0};
      poll(&fd, 1, kWaitTickMs);
      FlushToPeer();
    }
    if (peerFd >= 0) close(peerFd);
    peerFd = -1;
  }
  ConAttachRemoteScreen(nullptr, false, false, false);
  for (Pending& slot : pending) ClosePending(slot);
  if (listenFd >= 0) close(listenFd);
  listenFd = -1;
  RemoveListening(socketPath, socketFolder[0] != '\0');
  socketPath[0] = '\0';
}

// A signal that ends the program takes the socket away too (async-signal-safe).
void EndForSignal() {
  if (socketPath[0] != '\0') unlink(socketPath);
  if (socketFolder[0] != '\0') rmdir(socketFolder);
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
  if (listenFd < 0) {
    Put(why, "vellumar: cannot host: ");
    Put(why, line);
    return false;
  }
  ConSetEndingWork(EndForSignal);
  ConAddShutdownWork(EndHosting);
  char code[kJoinCodeCapacity];
  char symbols[kJoinCodeSymbols + 1];
  MakeJoinCode(code);
  NormaliseJoinCode(code, strlen(code), symbols);
  JoinKey(symbols, joinKey);
  // Shown on this screen only: the code is the one secret of the game, never recorded.
  uint8_t written = ConWriteTo(kLocalScreen);
  ConWrite("Join code: ");
  ConWrite(code);
  ConLineEnd();
  ConWrite("Join with: vellumar --join=");
  ConWrite(socketPath);
  ConLineEnd();
  ConWrite("Waiting for player 1 to join...");
  ConLineEnd();
  ConFlush();
  memset(code, 0, sizeof code);
  // The game starts once someone has joined.
  job.open = false;
  while (peerFd < 0 && ServeOnce()) {
    sayLeft = sayBack = false;
    if (sayRefused) SayWhatHappened();
  }
  AttachScreen();
  ConWrite("Player 1 has joined.");
  ConLineEnd();
  ConWriteTo(written);
  return true;
}

void HostInstall() {
  SetSeats(SEATS_TWO_SCREENS);
  ConShowTypedAnswersOn(kRemoteScreen);
  SetRemoteDeckFiles(&kRemoteFiles);
  AnswerSource current = ConAnswerSource();
  if (current != SeatAnswer) nextSource = current;
  ConSetAnswerSource(SeatAnswer);
  ConSetWaitWork(CollectFds, ServeWhileReading);
}
