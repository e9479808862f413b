// The handshake of two screens: the one who joins (to play or to watch) and the host agree on
// session keys that only someone who knows that seat's code can have, without the code or
// anything an onlooker could test guesses of it against ever crossing the socket. It is a
// password-authenticated key exchange in the balanced form of CPace, on libsodium's
// ristretto255 group: the generator both sides use is hashed from the code's key and the
// host's fresh session nonce, each side blinds it with a fresh secret scalar, and the shared
// point is the key material. A recorded handshake holds only blinded points, so the code can
// be guessed only by trying it against the host, one guess a connection, and the host limits
// how often an address may try.
//   host   -> HELLO   version, session nonce, the host's point for each seat kind (play, watch)
//   joiner -> PROOF   seat kind, screen flags, its point, its proof of the keys, its stream header
//   host   -> WELCOME its proof of the keys, its stream header   or REFUSED and a closed socket
// After WELCOME every message either way is sealed (see wire.h), each direction with its own key.
#pragma once

#include <cstdint>

#include "net/join_code.h"
#include "net/wire.h"

constexpr uint8_t kProtocolVersion = 2;  // what HELLO offers; a joiner of another refuses it

// Screen flags the joiner sends in PROOF: how the host should draw for it.
constexpr uint8_t SCREEN_COLOUR = 1 << 0;           // the joined player wants colour
constexpr uint8_t SCREEN_OUTPUT_TERMINAL = 1 << 1;  // the joiner's output is a terminal
constexpr uint8_t SCREEN_INPUT_TERMINAL = 1 << 2;   // the joiner's input is a terminal
constexpr uint8_t kScreenFlagsKnown =
    SCREEN_COLOUR | SCREEN_OUTPUT_TERMINAL | SCREEN_INPUT_TERMINAL;

// The seat a connection asks for; each has its own code.
enum SeatKind : uint8_t {
  SEAT_PLAY = 0,   // player 1's seat, by the join code
  SEAT_WATCH = 1,  // a watcher's, by the watch code
  kSeatKinds
};

// The lines each side shows when the other fails to prove the code.
constexpr char kWrongCodeLine[] = "Wrong join code.";
constexpr char kHostUnprovenLine[] = "The host did not prove the join code.";

constexpr int kPointSize = 32;   // a ristretto255 point as sent
constexpr int kScalarSize = 32;  // a secret scalar
constexpr int kTranscriptSize = 32;

// The host's side of one connection's handshake.
struct HostHandshake {
  uint8_t keys[kSeatKinds][kJoinKeySize];  // derived from the codes the host shows
  uint8_t sessionNonce[kNonceSize];        // fresh for this connection
  uint8_t scalars[kSeatKinds][kScalarSize];
  uint8_t points[kSeatKinds][kPointSize];
};

// The joiner's side, between its PROOF and the host's WELCOME.
struct JoinerHandshake {
  uint8_t hostProofKey[kJoinKeySize];   // what the host's proof must be made with
  uint8_t transcript[kTranscriptSize];  // the hash of everything both sides said
  uint8_t receiveKey[kJoinKeySize];     // the key of what the host sends
};

enum ProofVerdict {
  PROOF_ACCEPTED,    // the joiner knows the code: send the reply (WELCOME)
  PROOF_WRONG_CODE,  // a well-formed proof of another code: send the reply (REFUSED), close
  PROOF_MALFORMED    // not a PROOF of the right shape: send the reply (REFUSED), close
};

// Starts a handshake on a new connection with a fresh nonce and fresh scalars for the play and
// watch codes' keys; hello is the message to send.
void StartHostHandshake(HostHandshake& handshake, const uint8_t playKey[kJoinKeySize],
                        const uint8_t watchKey[kJoinKeySize], Message& hello);

// Judges the joiner's answer to HELLO, in constant time as to the proof. On PROOF_ACCEPTED
// *kind and *screenFlags hold what the joiner asked for, reply is the WELCOME to send (its
// stream header in it) and toPeer and fromPeer seal and open the connection from now on;
// otherwise reply is a REFUSED with the line the joined screen shows.
ProofVerdict CheckProof(HostHandshake& handshake, const Message& proof, uint8_t* kind,
                        uint8_t* screenFlags, Message& reply, Sealer& toPeer, Opener& fromPeer);

// A REFUSED message carrying line (cut to what one fits).
void MakeRefusal(const char* line, Message& refusal);

// The joiner's answer to hello for a seat of kind with the key of its code: the PROOF to send,
// with toHost ready to seal. False for anything but a HELLO of this protocol's version with
// sound points, or for screen flags outside kScreenFlagsKnown.
bool AnswerHello(const Message& hello, const uint8_t key[kJoinKeySize], uint8_t kind,
                 uint8_t screenFlags, JoinerHandshake& state, Message& proof, Sealer& toHost);

// True only for a WELCOME whose proof was made with the same session keys; fromHost then opens
// what the host sends. A host that cannot prove the code is refused with kHostUnprovenLine.
bool CheckWelcome(const Message& welcome, JoinerHandshake& state, Opener& fromHost);
