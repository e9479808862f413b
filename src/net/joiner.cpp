// The joined terminal: a thin screen and keyboard for the host's game. It writes the bytes the
// host sends for player 1's screen, reads a key or a line when the host asks one, and reads or
// writes a deck file only when its own player named it. A watcher's terminal is the same screen
// with no keyboard. A connection lost without the host's goodbye is joined again, with the same
// code, for as long as kRejoinSeconds: the host asks again what it was waiting for, and an
// answer already given is given again as it was, so no key is lost or doubled.
#include "net/joiner.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/outside_text.h"
#include "core/terminal.h"
#include "core/write_all.h"
#include "deck/record_transfer.h"
#include "net/handshake.h"
#include "net/join_code.h"
#include "net/sockets.h"
#include "net/wire.h"

namespace {

constexpr int kHandshakeMs = 10000;  // the host answers each step of the handshake by then
constexpr int kSendMs = 10000;       // an answer or a file's outcome reaches the host by then
constexpr int kTypedCodeCapacity = 128;
constexpr int kEscapeWaitMs = 30;
constexpr int kIdleWaitMs = 1000;  // the wait for the host's next message, looped  // the rest of a
                                   // cursor key's sequence follows within this
constexpr uint8_t kAskLine = 1;
constexpr const char kAutoSaveName[] = "auto2.dec";  // player 1's automatic save
constexpr int kRejoinSeconds = 120;                  // how long a lost connection is joined again
constexpr int kConnectSeconds = 5;                   // one try's wait for the host to answer
constexpr int kRetryMs = 1000;  // between two tries (the host takes one a second)

int hostFd = -1;
Inbox inbox;  // the handshake's, which never reads past the message it waits for
Message message;
Sealer toHost;
Opener fromHost;
bool linkLost;  // the connection broke while a key was read; joined again when it is sent

// What this side joined with, kept to join again.
const char* hostAddress;
uint8_t seatKind;
uint8_t seatKey[kJoinKeySize];
uint8_t seatFlags;
bool colourWanted;  // a watcher's screen keeps the host's colours

// The last answer sent, by its serial: a question asked again after a rejoin gets it again.
uint32_t answeredSerial;
bool answeredAny;
uint8_t answered[kSerialSize + kAnswerCapacity];
size_t answeredLength;

// Once joined, what the host sends is read as it comes, many messages at a time, and taken
// apart here: the same frames and bounds as ReadMessage's.
constexpr size_t kStreamCapacity = 1 << 16;
uint8_t stream[kStreamCapacity];
size_t streamStart, streamEnd;

// The next whole message of what was read, if there is one. READ_MALFORMED for a frame no
// host sends or one that does not open.
ReadResult TakeStreamed(Message& out) {
  size_t used = 0;
  ReadResult result =
      OpenSealed(stream + streamStart, streamEnd - streamStart, fromHost, out, &used);
  if (result == READ_MESSAGE) streamStart += used;
  return result;
}

// A message from the host without waiting: from what was read, else from what the socket
// has now.
ReadResult ReadFromHost(Message& out) {
  ReadResult taken = TakeStreamed(out);
  if (taken != READ_NOTHING_YET) return taken;
  if (streamStart > 0) {  // the part of a frame still coming moves to the front
    memmove(stream, stream + streamStart, streamEnd - streamStart);
    streamEnd -= streamStart;
    streamStart = 0;
  }
  ssize_t got = recv(hostFd, stream + streamEnd, kStreamCapacity - streamEnd, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return READ_NOTHING_YET;
  if (got <= 0) return READ_CLOSED;
  streamEnd += static_cast<size_t>(got);
  return TakeStreamed(out);
}

// The same, waiting up to milliseconds for it.
ReadResult WaitFromHost(Message& out, int milliseconds) {
  ReadResult result = ReadFromHost(out);
  if (result != READ_NOTHING_YET) return result;
  struct pollfd fd = {hostFd, POLLIN, 0};
  if (poll(&fd, 1, milliseconds) <= 0) return READ_NOTHING_YET;
  return ReadFromHost(out);
}
bool atLineStart = true;

// The screen line being written, for the question written again after a stop.
char lastLine[kRedrawCapacity];
size_t lastLineLength;
bool lastLineCut;

// The name the player typed last: the only file the host may have read or written here.
uint8_t typedName[kAnswerCapacity + 1];
size_t typedNameLength;

void Say(const char* text) {
  WriteAll(STDOUT_FILENO, text, strlen(text));
}

void FlushScreen();

[[noreturn]] void Leave(const char* line, int code) {
  FlushScreen();
  if (!atLineStart) Say("\n");
  if (line != nullptr) {
    Say(line);
    Say("\n");
  }
  if (hostFd >= 0) close(hostFd);
  TermRestore();
  exit(code);
}

[[noreturn]] void Refuse(const char* problem, const char* what, int code) {
  char text[kLineCapacity * 2];
  BoundedText line = StartText(text, static_cast<int>(sizeof text));
  Put(line, "vellumar: ");
  Put(line, problem);
  PutOutsideText(line, what);
  Leave(text, code);
}

// The screen's bytes as they come, written together once the host has sent all it has for now.
constexpr size_t kScreenCapacity = 1 << 16;
char screenBytes[kScreenCapacity];
size_t screenLength;

void FlushScreen() {
  if (screenLength == 0) return;
  TermWrite(screenBytes, screenLength);
  screenLength = 0;
}

void Show(const uint8_t* bytes, size_t length) {
  if (length == 0) return;
  if (length > kScreenCapacity - screenLength) FlushScreen();
  memcpy(screenBytes + screenLength, bytes, length);  // a payload is never more than the buffer
  screenLength += length;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') {
      lastLineLength = 0;
      lastLineCut = false;
    } else if (lastLineLength < sizeof lastLine) {
      lastLine[lastLineLength++] = static_cast<char>(bytes[i]);
    } else {
      lastLineCut = true;
    }
  }
  atLineStart = bytes[length - 1] == '\n';
}

// The host is gone or ended the game: this side ends with it.
[[noreturn]] void HostGone() {
  Leave("The host has gone: the game is over.", 1);
}

bool Rejoin();

[[noreturn]] void TakeBye(const Message& bye) {
  char line[kLineCapacity];
  int length = bye.length > 0 ? bye.length - 1 : 0;
  SafeText(bye.payload + 1, length, line, kLineCapacity);
  Leave(line, bye.length > 0 ? bye.payload[0] : 1);
}

// Messages that may come while a key or a line is being read: more of the screen, or the end.
// A connection lost meanwhile is joined again once the answer is read.
void ServeHostWhileReading(const struct pollfd*, int) {
  while (!linkLost) {
    ReadResult result = ReadFromHost(message);
    if (result == READ_NOTHING_YET) return;
    if (result != READ_MESSAGE) {
      linkLost = true;
      return;
    }
    if (message.type == MSG_BYE) TakeBye(message);
    if (message.type == MSG_DROP_TYPED) continue;  // nothing was typed for this read yet
    if (message.type != MSG_OUTPUT) Leave("vellumar: the host sent a message out of turn.", 1);
    Show(message.payload, message.length);
    FlushScreen();
  }
}

int HostFds(struct pollfd* fds, int capacity) {
  if (capacity < 1 || linkLost) return 0;
  fds[0] = {hostFd, POLLIN, 0};
  return 1;
}

int ReadInput() {
  int byte = TermReadByte();
  if (byte < 0) Leave("Input ended.", 1);
  return byte;
}

// Sends to the host; on a lost connection this side joins again, and the host asks again what
// it waits for.
void Send(uint8_t type, const uint8_t* payload, size_t length) {
  if (linkLost || !SendWholeSealed(hostFd, toHost, type, payload, length, kSendMs)) {
    if (!Rejoin()) HostGone();
  }
}

// A key or a line for the host's question.
void Answer(const Message& ask) {
  if (ask.length != kSerialSize + 1) Leave("vellumar: the host asked what no host asks.", 1);
  uint32_t serial = GetSerial(ask.payload);
  if (answeredAny && serial == answeredSerial) {  // asked again after a rejoin: answered
    Send(MSG_ANSWER, answered, answeredLength);
    return;
  }
  uint8_t how = ask.payload[kSerialSize];
  bool line = (how & kAskLine) != 0;
  TermSetMode(line ? TERM_COOKED : TERM_RAW);
  if (!lastLineCut) TermSetRedraw(lastLine, lastLineLength);
  uint8_t reply[kSerialSize + kAnswerCapacity];
  memcpy(reply, ask.payload, kSerialSize);
  size_t length = 0;
  if (!line) {
    int key = ReadInput();
    // A cursor or function key sends Escape and a short sequence: it answers as one Escape.
    if (key == 27 && TermInputIsTerminal() && TermByteWaiting(kEscapeWaitMs)) {
      int next = TermReadByte();
      if (next == '[' || next == 'O') {
        while (TermByteWaiting(kEscapeWaitMs)) {
          int byte = TermReadByte();
          if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) break;
        }
      }
    }
    reply[kSerialSize] = static_cast<uint8_t>(key);
    length = 1;
  } else {
    for (int byte = ReadInput(); byte >= 0 && byte != '\n'; byte = TermReadByte()) {
      if (length < static_cast<size_t>(kAnswerCapacity))
        reply[kSerialSize + length++] = static_cast<uint8_t>(byte);
    }
    if (length > 0 && reply[kSerialSize + length - 1] == '\r') --length;
    if (TermInputIsTerminal()) atLineStart = true;  // the echoed Enter ended the line
    memcpy(typedName, reply + kSerialSize, length);
    typedNameLength = length;
  }
  TermSetRedraw(nullptr, 0);
  answeredAny = true;
  answeredSerial = serial;
  memcpy(answered, reply, kSerialSize + length);
  answeredLength = kSerialSize + length;
  Send(MSG_ANSWER, reply, kSerialSize + length);
}

// The file name of a job, NUL-terminated; false when the player here did not name it.
bool NamedHere(const uint8_t* name, size_t length, char path[kPathCapacityOnWire + 1]) {
  memcpy(path, name, length);
  path[length] = '\0';
  if (memchr(name, '\0', length) != nullptr) return false;
  bool typed = length == typedNameLength && memcmp(name, typedName, length) == 0;
  bool autoSave = length == sizeof kAutoSaveName - 1 && memcmp(name, kAutoSaveName, length) == 0;
  return typed || autoSave;
}

void RefusedJob(uint8_t* reply, size_t* length, const char* verb, const char* path) {
  char reason[kReasonOnWire];
  BoundedText line = StartDeckFileReason(reason, kReasonOnWire, verb, path);
  Put(line, "it was not named at this terminal.");
  reply[kSerialSize] = 0;
  size_t used = static_cast<size_t>(line.used);
  memcpy(reply + kSerialSize + 1, reason, used);
  *length = kSerialSize + 1 + used;
}

void ReadFileFor(const Message& job) {
  uint8_t reply[kSerialSize + 1 + kMaxPayload - kSerialSize - 1];
  memcpy(reply, job.payload, kSerialSize);
  size_t nameLength = job.length - kSerialSize;
  char path[kPathCapacityOnWire + 1];
  size_t length;
  if (!NamedHere(job.payload + kSerialSize, nameLength, path)) {
    RefusedJob(reply, &length, "load", path);
  } else {
    long got = 0;
    char reason[kReasonOnWire];
    if (ReadDeckImage(path, reply + kSerialSize + 1, &got, reason, kReasonOnWire)) {
      reply[kSerialSize] = 1;
      length = kSerialSize + 1 + static_cast<size_t>(got);
    } else {
      reply[kSerialSize] = 0;
      size_t used = strlen(reason);
      memcpy(reply + kSerialSize + 1, reason, used);
      length = kSerialSize + 1 + used;
    }
  }
  Send(MSG_FILE_IMAGE, reply, length);
}

void WriteFileFor(const Message& job) {
  uint8_t reply[kSerialSize + 1 + kReasonOnWire];
  memcpy(reply, job.payload, kSerialSize);
  size_t nameLength =
      (static_cast<size_t>(job.payload[kSerialSize]) << 8) | job.payload[kSerialSize + 1];
  if (nameLength > static_cast<size_t>(kPathCapacityOnWire) ||
      job.length != kSerialSize + 2 + nameLength + kDeckFileSize)
    Leave("vellumar: the host sent a damaged file to save.", 1);
  const uint8_t* name = job.payload + kSerialSize + 2;
  char path[kPathCapacityOnWire + 1];
  size_t length;
  if (!NamedHere(name, nameLength, path)) {
    RefusedJob(reply, &length, "save", path);
  } else {
    char reason[kReasonOnWire];
    bool saved = WriteDeckImage(path, name + nameLength, reason, kReasonOnWire);
    reply[kSerialSize] = saved ? 1 : 0;
    size_t used = saved ? 0 : strlen(reason);
    memcpy(reply + kSerialSize + 1, reason, used);
    length = kSerialSize + 1 + used;
  }
  Send(MSG_FILE_DONE, reply, length);
}

// The code, from the environment variable or typed without echo after prompt.
void TakeCode(const char* variable, const char* prompt, char symbols[kJoinCodeSymbols + 1]) {
  char typed[kTypedCodeCapacity];
  size_t length = 0;
  const char* given = getenv(variable);
  if (given != nullptr) {
    length = strnlen(given, sizeof typed);
    memcpy(typed, given, length);
  } else {
    Say(prompt);
    struct termios saved;
    bool quiet = TermInputIsTerminal() && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
      struct termios noEcho = saved;
      noEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
      tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
    }
    for (int byte = TermReadByte(); byte >= 0 && byte != '\n'; byte = TermReadByte()) {
      if (length < sizeof typed) typed[length++] = static_cast<char>(byte);
    }
    if (quiet) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    Say("\n");
  }
  bool good = NormaliseJoinCode(typed, length, symbols);
  memset(typed, 0, sizeof typed);
  if (!good)
    Leave("vellumar: that is no code: the host shows four groups of four letters and digits.", 2);
}

uint8_t ScreenFlags(ColourMode mode) {
  bool outTerminal = TermOutputIsTerminal();
  const char* term = getenv("TERM");
  bool screen = outTerminal && !(term != nullptr && strcmp(term, "dumb") == 0);
  bool colour = mode == COLOUR_ALWAYS;
  if (mode == COLOUR_AUTO) {
    const char* noColour = getenv("NO_COLOR");
    colour = screen && (noColour == nullptr || noColour[0] == '\0');
  }
  return static_cast<uint8_t>((colour ? SCREEN_COLOUR : 0) | (screen ? SCREEN_OUTPUT_TERMINAL : 0) |
                              (TermInputIsTerminal() ? SCREEN_INPUT_TERMINAL : 0));
}

enum Joined {
  JOINED,        // the handshake went through: the connection is sealed both ways
  JOIN_AGAIN,    // no host answered, or the seat is still held by the lost connection
  JOIN_REFUSED,  // the host refused (reason holds why) or could not prove the code
  JOIN_NO_GAME,  // a HELLO of another version
};

constexpr char kSeatTakenLine[] = "The seat is taken: player 1 is playing.";
constexpr char kTooManyTries[] = "Too many tries";

// One connection and its handshake; the reason of a refusal in reason.
Joined TryJoining(char reason[kLineCapacity], bool* nobody) {
  reason[0] = '\0';
  *nobody = false;
  if (hostFd >= 0) close(hostFd);
  hostFd = ConnectTo(hostAddress, kConnectSeconds, reason, nobody);
  if (hostFd < 0) return JOIN_AGAIN;
  inbox.length = 0;
  streamStart = streamEnd = 0;
  linkLost = false;
  if (WaitForMessage(hostFd, inbox, message, kHandshakeMs) != READ_MESSAGE) return JOIN_AGAIN;
  if (message.type == MSG_REFUSED) {  // refused before any handshake (too many tries)
    SafeText(message.payload, message.length, reason, kLineCapacity);
    return strncmp(reason, kTooManyTries, sizeof kTooManyTries - 1) == 0 ? JOIN_AGAIN
                                                                         : JOIN_REFUSED;
  }
  JoinerHandshake state;
  Message proof;
  if (!AnswerHello(message, seatKey, seatKind, seatFlags, state, proof, toHost))
    return JOIN_NO_GAME;
  if (!SendWholeMessage(hostFd, proof.type, proof.payload, proof.length, kHandshakeMs))
    return JOIN_AGAIN;
  if (WaitForMessage(hostFd, inbox, message, kHandshakeMs) != READ_MESSAGE) return JOIN_AGAIN;
  if (message.type == MSG_REFUSED) {
    SafeText(message.payload, message.length, reason, kLineCapacity);
    bool held = strcmp(reason, kSeatTakenLine) == 0;
    return held ? JOIN_AGAIN : JOIN_REFUSED;
  }
  if (!CheckWelcome(message, state, fromHost)) {
    BoundedText line = StartText(reason, kLineCapacity);
    Put(line, kHostUnprovenLine);
    return JOIN_REFUSED;
  }
  return JOINED;
}

long Seconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec);
}

// Joins the lost game again, for up to kRejoinSeconds; false when it cannot (the host refused,
// or nobody hosts at a Unix socket any more).
bool Rejoin() {
  FlushScreen();
  if (!atLineStart) Say("\n");
  Say("The connection to the host was lost; joining again...\n");
  atLineStart = true;
  long until = Seconds() + kRejoinSeconds;
  char reason[kLineCapacity];
  while (Seconds() < until) {
    bool nobody = false;
    Joined joined = TryJoining(reason, &nobody);
    if (joined == JOINED) {
      Say("Joined again.\n");
      return true;
    }
    if (joined != JOIN_AGAIN) Leave(reason[0] != '\0' ? reason : nullptr, 1);
    if (nobody && !IsTcpAddress(hostAddress)) return false;  // the host's socket is gone
    struct timespec pause = {kRetryMs / 1000, (kRetryMs % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// The first join; a refusal or a host that cannot prove the code ends this side, and so does
// an address where nobody hosts. A host that does not answer (a network that drops what is
// sent) or asks this address to wait before it tries again (a code mistyped a moment ago) is
// tried again once a second for kFirstJoinSeconds.
constexpr int kFirstJoinSeconds = 60;
void JoinFirst() {
  char reason[kLineCapacity];
  bool nobody = false;
  long until = Seconds() + kFirstJoinSeconds;
  bool said = false;
  for (;;) {
    Joined joined = TryJoining(reason, &nobody);
    if (joined == JOINED) return;
    if (joined == JOIN_NO_GAME) Leave("vellumar: that is no game of this version.", 1);
    if (joined == JOIN_REFUSED) Leave(reason, 1);
    bool silent = (hostFd < 0 && !nobody) || reason[0] == '\0';
    bool waitAsked = strncmp(reason, kTooManyTries, sizeof kTooManyTries - 1) == 0;
    if ((!silent && !waitAsked) || Seconds() >= until) break;
    if (silent && !said) {
      Say("The host does not answer yet; trying again...\n");
      said = true;
    }
    struct timespec pause = {kRetryMs / 1000, (kRetryMs % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
  if (hostFd < 0) Refuse("cannot join: ", reason, 1);
  if (reason[0] != '\0') Leave(reason, 1);  // the seat is taken, or the tries are too many
  Leave("vellumar: the host did not answer.", 1);
}

// Takes the code and joins the game at address as kind.
void StartJoining(const char* address, uint8_t kind, const char* variable, const char* prompt,
                  ColourMode colour) {
  TermStartFds();
  TermReadSingly();  // a joiner started again takes the answers this one left unread
  if (!NetStart()) Leave("vellumar: the cryptographic library cannot start.", 1);
  char symbols[kJoinCodeSymbols + 1];
  TakeCode(variable, prompt, symbols);
  JoinKey(symbols, seatKey);
  memset(symbols, 0, sizeof symbols);
  hostAddress = address;
  seatKind = kind;
  seatFlags = ScreenFlags(colour);
  JoinFirst();
  if ((seatFlags & SCREEN_COLOUR) != 0) TermSetResetSequence("\x1b[0m");
}

// What a watcher's screen shows of the host's bytes: all of them, or without the colour
// sequences when its terminal wants none. The filter keeps its place across messages.
int sgrState;  // 0 in text, 1 after Escape, 2 inside "ESC [" up to its final byte
uint8_t held[16];
size_t heldLength;

void ShowWatched(const uint8_t* bytes, size_t length) {
  if (colourWanted) {
    Show(bytes, length);
    return;
  }
  uint8_t plain[kMaxPayload + sizeof held];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    if (sgrState == 0) {
      if (byte == 0x1b) {
        sgrState = 1;
        held[0] = byte;
        heldLength = 1;
      } else {
        plain[used++] = byte;
      }
    } else if (sgrState == 1) {
      if (byte == '[') {
        sgrState = 2;
        held[heldLength++] = byte;
      } else {
        plain[used++] = 0x1b;
        plain[used++] = byte;
        sgrState = 0;
      }
    } else {
      if (heldLength < sizeof held) held[heldLength++] = byte;
      if (byte >= 0x40 && byte <= 0x7e) {  // the sequence's end: kept unless it sets colours
        if (byte != 'm') {
          memcpy(plain + used, held, heldLength);
          used += heldLength;
        }
        sgrState = 0;
      }
    }
  }
  Show(plain, used);
}

}  // namespace

void RunJoiner(const char* address, ColourMode colour) {
  StartJoining(address, SEAT_PLAY, "VELLUMAR_JOIN_CODE", "Join code: ", colour);
  // At a terminal the host is watched while a key or a line is awaited (it may end the game
  // meanwhile); from a pipe or a file an answer is read straight on, without a wait between
  // its bytes, so that a joiner stopped while it waits holds nothing half read.
  if (TermInputIsTerminal()) TermSetWaitWork(HostFds, ServeHostWhileReading);
  for (;;) {
    ReadResult result = ReadFromHost(message);
    if (result == READ_NOTHING_YET) {  // all the host sent is in: the screen shows it
      FlushScreen();
      result = WaitFromHost(message, kIdleWaitMs);
      if (result == READ_NOTHING_YET) continue;
    }
    if (result != READ_MESSAGE) {
      if (!Rejoin()) HostGone();
      continue;
    }
    if (message.type != MSG_OUTPUT) FlushScreen();
    switch (message.type) {
      case MSG_OUTPUT:
        Show(message.payload, message.length);
        break;
      case MSG_ASK:
        Answer(message);
        break;
      case MSG_FILE_READ:
        ReadFileFor(message);
        break;
      case MSG_FILE_WRITE:
        WriteFileFor(message);
        break;
      case MSG_DROP_TYPED:  // typed while the other player was asked: no answers
        TermDropTypedAhead();
        break;
      case MSG_BYE:
        TakeBye(message);
      default:
        Leave("vellumar: the host sent what no host sends.", 1);
    }
  }
}

void RunWatcher(const char* address, ColourMode colour) {
  StartJoining(address, SEAT_WATCH, "VELLUMAR_WATCH_CODE", "Watch code: ", colour);
  colourWanted = (seatFlags & SCREEN_COLOUR) != 0;
  for (;;) {
    ReadResult result = ReadFromHost(message);
    if (result == READ_NOTHING_YET) {
      FlushScreen();
      result = WaitFromHost(message, kIdleWaitMs);
      if (result == READ_NOTHING_YET) continue;
    }
    if (result != READ_MESSAGE) {
      if (!Rejoin()) HostGone();
      continue;
    }
    if (message.type == MSG_OUTPUT) {
      ShowWatched(message.payload, message.length);
      continue;
    }
    FlushScreen();
    if (message.type == MSG_BYE) {
      char line[kLineCapacity];
      SafeText(message.payload + (message.length > 0 ? 1 : 0),
               message.length > 0 ? message.length - 1 : 0, line, kLineCapacity);
      Leave(line, 0);
    }
    Leave("vellumar: the host sent what no host sends to a watcher.", 1);
  }
}
