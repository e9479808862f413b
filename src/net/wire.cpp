// Framing of the messages between the two screens: reading one frame at a time, the outbox
// that lets the host go on while a slow peer catches up, and the blocking send of the handshake.
#include "net/wire.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstring>

namespace {

constexpr int kVersionSize = 1;  // the protocol version byte of HELLO
constexpr int kKindSize = 1;     // what kind of answer an ASK wants
constexpr int kNameLengthSize = 2;
constexpr int kScreenFlagsSize = 1;
constexpr int kByeCodeSize = 1;
constexpr int kDropSize = 1;     // sent empty; a type's largest payload is never 0
constexpr int kPointBytes = 32;  // a point of the handshake's group

// The largest payload of each type, by type; 0 where no type is.
constexpr int kMaxPayloads[kMessageTypes] = {
    0,
    kVersionSize + kNonceSize + 2 * kPointBytes,                                  // HELLO
    kKindSize + kScreenFlagsSize + kPointBytes + kProofSize + kStreamHeaderSize,  // PROOF
    kProofSize + kStreamHeaderSize,                                               // WELCOME
    kLineOnWire,                                                                  // REFUSED
    kMaxPayload,                                                                  // OUTPUT
    kSerialSize + kKindSize,                                                      // ASK
    kSerialSize + kAnswerCapacity,                                                // ANSWER
    kSerialSize + kPathCapacityOnWire,                                            // FILE_READ
    kSerialSize + kOutcomeSize + kFileImageCapacity,                              // FILE_IMAGE
    kSerialSize + kNameLengthSize + kPathCapacityOnWire + kDeckImageSize,         // FILE_WRITE
    kSerialSize + kOutcomeSize + kReasonOnWire,                                   // FILE_DONE
    kByeCodeSize + kLineOnWire,                                                   // BYE
    kDropSize,                                                                    // DROP_TYPED
};

constexpr bool AllFitOneFrame() {
  for (int size : kMaxPayloads)
    if (size > kMaxPayload || size > 0xFFFF) return false;
  return true;
}
static_assert(AllFitOneFrame(), "every type's payload fits a frame and its 16-bit length");
static_assert(kFileImageCapacity > kDeckImageSize, "a file one byte too long is seen as such");
static_assert(kOutboxCapacity >= kLargestSealed, "the outbox takes the largest frame");
static_assert(kLargestSealed <= 0xFFFF + kSealedHeader, "a sealed frame's length fits 16 bits");

// Milliseconds of the monotonic clock, for the waits of the blocking calls.
long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits up to timeoutMs for events on fd; false when the time ran out. An interrupted wait
// counts as an event, so the caller tries again and measures its own time.
bool WaitFor(int fd, short events, long timeoutMs) {
  if (timeoutMs <= 0) return false;
  pollfd watched = {fd, events, 0};
  int ready = poll(&watched, 1, static_cast<int>(timeoutMs));
  return ready != 0;
}

// Bytes of the frame in the inbox: the header, then the length it announces.
size_t FrameLength(const Inbox& inbox) {
  if (inbox.length < kFrameHeader) return kFrameHeader;
  return kFrameHeader + ((static_cast<size_t>(inbox.bytes[1]) << 8) | inbox.bytes[2]);
}

}  // namespace

int MaxPayloadOf(uint8_t type) {
  return type < kMessageTypes ? kMaxPayloads[type] : 0;
}

ReadResult ReadMessage(int fd, Inbox& inbox, Message& out) {
  // Each pass takes some of what the frame still lacks, or returns: the header first, then the
  // payload, until the socket has no more for now.
  for (;;) {
    size_t wanted = FrameLength(inbox);
    if (inbox.length < wanted) {
      ssize_t got = recv(fd, inbox.bytes + inbox.length, wanted - inbox.length, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return READ_NOTHING_YET;
      if (got <= 0) return READ_CLOSED;
      bool headerWasIn = inbox.length >= kFrameHeader;
      inbox.length += static_cast<size_t>(got);
      if (inbox.length < wanted) continue;
      if (!headerWasIn) {
        // The header just completed: judge it before a byte of the payload is taken.
        int largest = MaxPayloadOf(inbox.bytes[0]);
        if (largest == 0 || FrameLength(inbox) - kFrameHeader > static_cast<size_t>(largest)) {
          inbox.length = 0;
          return READ_MALFORMED;
        }
        continue;
      }
    }
    out.type = inbox.bytes[0];
    out.length = static_cast<uint16_t>(wanted - kFrameHeader);
    std::memcpy(out.payload, inbox.bytes + kFrameHeader, out.length);
    inbox.length = 0;
    return READ_MESSAGE;
  }
}

ReadResult WaitForMessage(int fd, Inbox& inbox, Message& out, int timeoutMs) {
  long deadline = NowMs() + timeoutMs;
  for (;;) {
    ReadResult result = ReadMessage(fd, inbox, out);
    if (result != READ_NOTHING_YET) return result;
    if (!WaitFor(fd, POLLIN, deadline - NowMs())) return READ_NOTHING_YET;
  }
}

bool QueueMessage(Outbox& outbox, uint8_t type, const uint8_t* payload, size_t length) {
  int largest = MaxPayloadOf(type);
  if (largest == 0 || length > static_cast<size_t>(largest)) return false;
  if (kFrameHeader + length > kOutboxCapacity - outbox.length) return false;
  const uint8_t header[kFrameHeader] = {type, static_cast<uint8_t>(length >> 8),
                                        static_cast<uint8_t>(length & 0xFF)};
  // Both pieces go in at the ring's end, wrapping to its beginning where they must.
  const uint8_t* pieces[2] = {header, payload};
  size_t sizes[2] = {kFrameHeader, length};
  for (int piece = 0; piece < 2; ++piece) {
    size_t end = (outbox.start + outbox.length) % kOutboxCapacity;
    size_t first = sizes[piece] < kOutboxCapacity - end ? sizes[piece] : kOutboxCapacity - end;
    if (first > 0) std::memcpy(outbox.bytes + end, pieces[piece], first);
    if (sizes[piece] > first)
      std::memcpy(outbox.bytes, pieces[piece] + first, sizes[piece] - first);
    outbox.length += sizes[piece];
  }
  return true;
}

namespace {

// Seals type and payload as the next frame of sealer's stream into frame (kLargestSealed bytes);
// its length, or 0 for a type or length the wire refuses.
size_t SealFrame(Sealer& sealer, uint8_t type, const uint8_t* payload, size_t length,
                 uint8_t* frame) {
  int largest = MaxPayloadOf(type);
  if (largest == 0 || length > static_cast<size_t>(largest)) return 0;
  uint8_t plain[1 + kMaxPayload];
  plain[0] = type;
  if (length > 0) std::memcpy(plain + 1, payload, length);
  unsigned long long sealed = 0;
  crypto_secretstream_xchacha20poly1305_push(&sealer.state, frame + kSealedHeader, &sealed, plain,
                                             1 + length, nullptr, 0, 0);
  frame[0] = static_cast<uint8_t>(sealed >> 8);
  frame[1] = static_cast<uint8_t>(sealed & 0xFF);
  return kSealedHeader + static_cast<size_t>(sealed);
}

// Puts bytes at the ring's end, wrapping to its beginning where they must; the caller made room.
void PutInRing(Outbox& outbox, const uint8_t* bytes, size_t length) {
  size_t end = (outbox.start + outbox.length) % kOutboxCapacity;
  size_t first = length < kOutboxCapacity - end ? length : kOutboxCapacity - end;
  if (first > 0) std::memcpy(outbox.bytes + end, bytes, first);
  if (length > first) std::memcpy(outbox.bytes, bytes + first, length - first);
  outbox.length += length;
}

}  // namespace

bool QueueSealed(Outbox& outbox, Sealer& sealer, uint8_t type, const uint8_t* payload,
                 size_t length) {
  int largest = MaxPayloadOf(type);
  if (largest == 0 || length > static_cast<size_t>(largest)) return false;
  size_t needed = kSealedHeader + kSealOverhead + 1 + length;
  if (needed > kOutboxCapacity - outbox.length) return false;
  uint8_t frame[kLargestSealed];
  size_t sealed = SealFrame(sealer, type, payload, length, frame);
  PutInRing(outbox, frame, sealed);
  return true;
}

ReadResult OpenSealed(const uint8_t* bytes, size_t held, Opener& opener, Message& out,
                      size_t* used) {
  if (held < static_cast<size_t>(kSealedHeader)) return READ_NOTHING_YET;
  size_t sealed = (static_cast<size_t>(bytes[0]) << 8) | bytes[1];
  if (sealed < static_cast<size_t>(kSealOverhead + 1) ||
      sealed > static_cast<size_t>(kLargestSealed - kSealedHeader))
    return READ_MALFORMED;
  if (held < kSealedHeader + sealed) return READ_NOTHING_YET;
  uint8_t plain[1 + kMaxPayload];
  unsigned long long opened = 0;
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(&opener.state, plain, &opened, &tag,
                                                 bytes + kSealedHeader, sealed, nullptr, 0) != 0 ||
      tag != 0 || opened < 1)
    return READ_MALFORMED;
  size_t length = static_cast<size_t>(opened) - 1;
  int largest = MaxPayloadOf(plain[0]);
  if (largest == 0 || length > static_cast<size_t>(largest)) return READ_MALFORMED;
  out.type = plain[0];
  out.length = static_cast<uint16_t>(length);
  std::memcpy(out.payload, plain + 1, length);
  *used = kSealedHeader + sealed;
  return READ_MESSAGE;
}

ReadResult ReadSealed(int fd, Inbox& inbox, Opener& opener, Message& out) {
  // Only what the frame in progress still needs: its length first, then what that says.
  for (;;) {
    size_t wanted = kSealedHeader;
    if (inbox.length >= static_cast<size_t>(kSealedHeader)) {
      size_t sealed = (static_cast<size_t>(inbox.bytes[0]) << 8) | inbox.bytes[1];
      if (sealed < static_cast<size_t>(kSealOverhead + 1) ||
          sealed > static_cast<size_t>(kLargestSealed - kSealedHeader)) {
        inbox.length = 0;
        return READ_MALFORMED;
      }
      wanted += sealed;
    }
    if (inbox.length == wanted && wanted > static_cast<size_t>(kSealedHeader)) {
      size_t used = 0;
      ReadResult result = OpenSealed(inbox.bytes, inbox.length, opener, out, &used);
      inbox.length = 0;
      return result;
    }
    ssize_t got = recv(fd, inbox.bytes + inbox.length, wanted - inbox.length, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return READ_NOTHING_YET;
    if (got <= 0) return READ_CLOSED;
    inbox.length += static_cast<size_t>(got);
  }
}

int FlushOutbox(int fd, Outbox& outbox) {
  while (outbox.length > 0) {
    size_t untilWrap = kOutboxCapacity - outbox.start;
    size_t piece = outbox.length < untilWrap ? outbox.length : untilWrap;
    ssize_t sent = send(fd, outbox.bytes + outbox.start, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (sent <= 0) return -1;
    outbox.start = (outbox.start + static_cast<size_t>(sent)) % kOutboxCapacity;
    outbox.length -= static_cast<size_t>(sent);
  }
  outbox.start = 0;
  return 1;
}

bool OutboxEmpty(const Outbox& outbox) {
  return outbox.length == 0;
}

void ClearOutbox(Outbox& outbox) {
  outbox.start = 0;
  outbox.length = 0;
}

void PutSerial(uint8_t* payload, uint32_t serial) {
  for (int at = 0; at < kSerialSize; ++at)
    payload[at] = static_cast<uint8_t>(serial >> (8 * (kSerialSize - 1 - at)));
}

uint32_t GetSerial(const uint8_t* payload) {
  uint32_t serial = 0;
  for (int at = 0; at < kSerialSize; ++at) serial = (serial << 8) | payload[at];
  return serial;
}

namespace {

// Sends total bytes of frame, waiting up to timeoutMs for the socket to take them.
bool SendAll(int fd, const uint8_t* frame, size_t total, int timeoutMs) {
  size_t done = 0;
  long deadline = NowMs() + timeoutMs;
  while (done < total) {
    ssize_t sent = send(fd, frame + done, total - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline - NowMs())) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool SendWholeMessage(int fd, uint8_t type, const uint8_t* payload, size_t length, int timeoutMs) {
  int largest = MaxPayloadOf(type);
  if (largest == 0 || length > static_cast<size_t>(largest)) return false;
  uint8_t frame[kFrameHeader + kMaxPayload];
  frame[0] = type;
  frame[1] = static_cast<uint8_t>(length >> 8);
  frame[2] = static_cast<uint8_t>(length & 0xFF);
  if (length > 0) std::memcpy(frame + kFrameHeader, payload, length);
  return SendAll(fd, frame, kFrameHeader + length, timeoutMs);
}

bool SendWholeSealed(int fd, Sealer& sealer, uint8_t type, const uint8_t* payload, size_t length,
                     int timeoutMs) {
  uint8_t frame[kLargestSealed];
  size_t sealed = SealFrame(sealer, type, payload, length, frame);
  return sealed > 0 && SendAll(fd, frame, sealed, timeoutMs);
}
