// The messages between the host and the joined player: frames of a type byte, a big-endian
// 16-bit payload length and the payload, over a non-blocking stream socket. Each type has its
// own largest payload; a peer that announces more is malformed and is dropped before its
// payload is read. After the handshake every frame is sealed: a big-endian 16-bit length, then
// the type and payload encrypted and authenticated as the next message of the sender's
// libsodium secret stream (XChaCha20-Poly1305), so a changed, replayed, dropped or reordered
// frame fails to open and ends the connection.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>

#include "core/game_state.h"

constexpr int kFrameHeader = 3;       // the type byte and the payload's length
constexpr int kMaxPayload = 8192;     // the largest payload of any type
constexpr int kSerialSize = 4;        // the big-endian serial that opens a question or a file job
constexpr int kNonceSize = 32;        // a fresh random value of the handshake
constexpr int kProofSize = 32;        // an HMAC-SHA256 that proves the join code
constexpr int kAnswerCapacity = 256;  // bytes of one typed answer
constexpr int kPathCapacityOnWire = 1024;      // bytes of a file name sent to the joined side
constexpr int kDeckImageSize = kDeckFileSize;  // one deck file, sent whole
constexpr int kOutcomeSize = 1;                // whether a file job on the joined side worked
// File bytes a FILE_IMAGE carries: what a frame leaves after the serial and the outcome, more
// than a deck file, so a longer file is still seen to be too long.
constexpr int kFileImageCapacity = kMaxPayload - kSerialSize - kOutcomeSize;
constexpr int kReasonOnWire = 640;              // the reason a file job failed
constexpr int kLineOnWire = 255;                // a refusal or farewell line
constexpr int kLineCapacity = kLineOnWire + 1;  // such a line and its NUL, as kept locally
constexpr int kOutboxCapacity = 1 << 20;        // bytes waiting to reach a slow peer
constexpr int kSealedHeader = 2;                // a sealed frame's length
constexpr int kSealOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr int kStreamHeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// The longest sealed frame: its length, then the type and the largest payload sealed.
constexpr int kLargestSealed = kSealedHeader + kSealOverhead + 1 + kMaxPayload;

enum MessageType : uint8_t {
  MSG_HELLO = 1,   // host: protocol version, host nonce
  MSG_PROOF,       // joiner: joiner nonce, proof of the code, screen flags
  MSG_WELCOME,     // host: its own proof of the code
  MSG_REFUSED,     // host: why the joiner may not play (a line)
  MSG_OUTPUT,      // host: bytes for the joined player's screen
  MSG_ASK,         // host: serial, what kind of answer is wanted
  MSG_ANSWER,      // joiner: serial, the answer
  MSG_FILE_READ,   // host: serial, a file name to read on the joined side
  MSG_FILE_IMAGE,  // joiner: serial, outcome, the file's bytes
  MSG_FILE_WRITE,  // host: serial, name length, name, deck image to write on the joined side
  MSG_FILE_DONE,   // joiner: serial, outcome, the reason when it failed
  MSG_BYE,         // either: a code, then a line for the other screen
  MSG_DROP_TYPED,  // host: the other player was asked; what was typed here meanwhile goes
  kMessageTypes
};

// The largest payload a message of type may carry; 0 for a type that does not exist.
int MaxPayloadOf(uint8_t type);

struct Message {
  uint8_t type;                  // a MessageType
  uint16_t length;               // bytes used in payload
  uint8_t payload[kMaxPayload];  // the message's contents
};

// The sending and receiving halves of a sealed connection, one secret stream each.
struct Sealer {
  crypto_secretstream_xchacha20poly1305_state state;
};
struct Opener {
  crypto_secretstream_xchacha20poly1305_state state;
};

// Bytes of the one frame being received; empty between frames.
struct Inbox {
  uint8_t bytes[kLargestSealed];  // the frame so far, its header first
  size_t length;                  // bytes of it received
};

enum ReadResult {
  READ_MESSAGE,      // a whole message is in out
  READ_NOTHING_YET,  // the frame is not complete; call again when fd is readable
  READ_CLOSED,       // the peer is gone (end of stream or a failed read)
  READ_MALFORMED     // an unknown type or a length above the type's largest: drop the peer
};

// Reads from fd, without waiting, only what the frame in progress still needs, so the bytes of
// any later frame stay in the socket. READ_MESSAGE empties the inbox for the next frame; after
// READ_CLOSED or READ_MALFORMED the connection is finished.
ReadResult ReadMessage(int fd, Inbox& inbox, Message& out);

// As ReadMessage for a sealed frame, opened with opener. READ_MALFORMED also for a frame that
// does not open (changed, replayed or out of order) or opens to a type or length no peer sends.
ReadResult ReadSealed(int fd, Inbox& inbox, Opener& opener, Message& out);
// The next sealed frame of bytes (length held), without reading: READ_MESSAGE with *used set
// to the bytes it took, READ_NOTHING_YET when it is not all there, READ_MALFORMED as above.
ReadResult OpenSealed(const uint8_t* bytes, size_t held, Opener& opener, Message& out,
                      size_t* used);

// As ReadMessage, waiting up to timeoutMs for a whole message; READ_NOTHING_YET when the time
// runs out first.
ReadResult WaitForMessage(int fd, Inbox& inbox, Message& out, int timeoutMs);

// Bytes queued for a peer, in a ring, sent as fast as the peer takes them.
struct Outbox {
  uint8_t bytes[kOutboxCapacity];  // the ring
  size_t start;                    // where the oldest queued byte is
  size_t length;                   // bytes queued
};

// Queues one frame. False, with nothing queued, for an unknown type, a payload above the type's
// largest or a frame that does not fit in what is left of the outbox.
bool QueueMessage(Outbox& outbox, uint8_t type, const uint8_t* payload, size_t length);
// Queues one frame sealed by sealer; the same refusals as QueueMessage.
bool QueueSealed(Outbox& outbox, Sealer& sealer, uint8_t type, const uint8_t* payload,
                 size_t length);
// Sends what fd takes now without waiting: 1 when the outbox is empty, 0 when some must wait
// for the peer, -1 when the peer is gone.
int FlushOutbox(int fd, Outbox& outbox);
bool OutboxEmpty(const Outbox& outbox);
void ClearOutbox(Outbox& outbox);

// The serial in the first kSerialSize bytes of a payload, big-endian.
void PutSerial(uint8_t* payload, uint32_t serial);
uint32_t GetSerial(const uint8_t* payload);

// Sends one whole frame, waiting up to timeoutMs for the socket to take it (the handshake and
// the joined side, which has nothing else to do meanwhile). False when the type or length is
// not allowed, the time runs out or the peer is gone.
bool SendWholeMessage(int fd, uint8_t type, const uint8_t* payload, size_t length, int timeoutMs);
// The same, sealed by sealer.
bool SendWholeSealed(int fd, Sealer& sealer, uint8_t type, const uint8_t* payload, size_t length,
                     int timeoutMs);
