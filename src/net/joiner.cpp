// The joined terminal: a thin screen and keyboard for the host's game. It writes the bytes the
// host sends for player 1's screen, reads a key or a line when the host asks one, and reads or
// writes a deck file only when its own player named it.
#include "net/joiner.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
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

int hostFd = -1;
Inbox inbox;  // the handshake's, which never reads past the message it waits for
Message message;

// Once joined, what the host sends is read as it comes, many messages at a time, and taken
// apart here: the same frames and bounds as ReadMessage's.
constexpr size_t kStreamCapacity = 1 << 16;
uint8_t stream[kStreamCapacity];
size_t streamStart, streamEnd;

// The next whole message of what was read, if there is one. READ_MALFORMED for a frame no
// host sends.
ReadResult TakeStreamed(Message& out) {
  size_t held = streamEnd - streamStart;
  if (held < static_cast<size_t>(kFrameHeader)) return READ_NOTHING_YET;
  const uint8_t* frame = stream + streamStart;
  int largest = MaxPayloadOf(frame[0]);
  size_t length = (static_cast<size_t>(frame[1]) << 8) | frame[2];
  if (largest == 0 || length > static_cast<size_t>(largest)) return READ_MALFORMED;
  if (held < kFrameHeader + length) return READ_NOTHING_YET;
  out.type = frame[0];
  out.length = static_cast<uint16_t>(length);
  memcpy(out.payload, frame + kFrameHeader, length);
  streamStart += kFrameHeader + length;
  return READ_MESSAGE;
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

[[noreturn]] void TakeBye(const Message& bye) {
  char line[kLineCapacity];
  int length = bye.length > 0 ? bye.length - 1 : 0;
  SafeText(bye.payload + 1, length, line, kLineCapacity);
  Leave(line, bye.length > 0 ? bye.payload[0] : 1);
}

// Messages that may come while a key or a line is being read: more of the screen, or the end.
void ServeHostWhileReading(const struct pollfd*, int) {
  for (;;) {
    ReadResult result = ReadFromHost(message);
    if (result == READ_NOTHING_YET) return;
    if (result != READ_MESSAGE) HostGone();
    if (message.type == MSG_BYE) TakeBye(message);
    if (message.type == MSG_DROP_TYPED) continue;  // nothing was typed for this read yet
    if (message.type != MSG_OUTPUT) Leave("vellumar: the host sent a message out of turn.", 1);
    Show(message.payload, message.length);
    FlushScreen();
  }
}

int HostFds(struct pollfd* fds, int capacity) {
  if (capacity < 1) return 0;
  fds[0] = {hostFd, POLLIN, 0};
  return 1;
}

int ReadInput() {
  int byte = TermReadByte();
  if (byte < 0) Leave("Input ended.", 1);
  return byte;
}

void Send(uint8_t type, const uint8_t* payload, size_t length) {
  if (!SendWholeMessage(hostFd, type, payload, length, kSendMs)) HostGone();
}

// A key or a line for the host's question.
void Answer(const Message& ask) {
  if (ask.length != kSerialSize + 1) Leave("vellumar: the host asked what no host asks.", 1);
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

// The code, from the environment or typed without echo.
void TakeCode(char symbols[kJoinCodeSymbols + 1]) {
  char typed[kTypedCodeCapacity];
  size_t length = 0;
  const char* given = getenv("VELLUMAR_JOIN_CODE");
  if (given != nullptr) {
    length = strnlen(given, sizeof typed);
    memcpy(typed, given, length);
  } else {
    Say("Join code: ");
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
    Leave("vellumar: that is no join code: the host shows four groups of four letters and digits.",
          2);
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

// The handshake; a refusal or a host that cannot prove the code ends this side.
void Handshake(const uint8_t key[kJoinKeySize], uint8_t flags) {
  if (WaitForMessage(hostFd, inbox, message, kHandshakeMs) != READ_MESSAGE)
    Leave("vellumar: the host did not answer.", 1);
  uint8_t hostNonce[kNonceSize];
  uint8_t joinerNonce[kNonceSize];
  Message proof;
  if (!AnswerHello(message, key, flags, joinerNonce, proof))
    Leave("vellumar: that is no game of this version.", 1);
  HostNonceOf(message, hostNonce);
  if (!SendWholeMessage(hostFd, proof.type, proof.payload, proof.length, kHandshakeMs))
    Leave("vellumar: the host did not answer.", 1);
  if (WaitForMessage(hostFd, inbox, message, kHandshakeMs) != READ_MESSAGE)
    Leave("vellumar: the host did not answer.", 1);
  if (message.type == MSG_REFUSED) {
    char line[kLineCapacity];
    SafeText(message.payload, message.length, line, kLineCapacity);
    Leave(line, 1);
  }
  if (!CheckWelcome(message, key, hostNonce, joinerNonce)) Leave(kHostUnprovenLine, 1);
}

}  // namespace

void RunJoiner(const char* address, ColourMode colour) {
  TermStartFds();
  TermReadSingly();  // a joiner started again takes the answers this one left unread
  if (!NetStart()) Leave("vellumar: the cryptographic library cannot start.", 1);
  char symbols[kJoinCodeSymbols + 1];
  TakeCode(symbols);
  uint8_t key[kJoinKeySize];
  JoinKey(symbols, key);
  memset(symbols, 0, sizeof symbols);
  char reason[kLineCapacity];
  hostFd = ConnectTo(address, reason);
  if (hostFd < 0) Refuse("cannot join: ", reason, 1);
  uint8_t flags = ScreenFlags(colour);
  Handshake(key, flags);
  memset(key, 0, sizeof key);
  if ((flags & SCREEN_COLOUR) != 0) TermSetResetSequence("\x1b[0m");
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
    if (result != READ_MESSAGE) HostGone();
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
