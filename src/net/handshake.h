// The handshake of two screens: the joining player proves to the host that they know the join
// code, and the host proves it back, without the code or its key ever crossing the socket. Each
// side brings a fresh nonce, so a proof seen on one connection is worth nothing on the next.
//   host   -> HELLO   version, host nonce
//   joiner -> PROOF   joiner nonce, HMAC(key, "joiner" host nonce joiner nonce), screen flags
//   host   -> WELCOME HMAC(key, "host" host nonce joiner nonce)   or REFUSED and a closed socket
#pragma once

#include <cstdint>

#include "net/join_code.h"
#include "net/wire.h"

constexpr uint8_t kProtocolVersion = 1;  // what HELLO offers; a joiner of another refuses it

// Screen flags the joiner sends in PROOF: how the host should draw for it.
constexpr uint8_t SCREEN_COLOUR = 1 << 0;           // the joined player wants colour
constexpr uint8_t SCREEN_OUTPUT_TERMINAL = 1 << 1;  // the joiner's output is a terminal
constexpr uint8_t SCREEN_INPUT_TERMINAL = 1 << 2;   // the joiner's input is a terminal
constexpr uint8_t kScreenFlagsKnown =
    SCREEN_COLOUR | SCREEN_OUTPUT_TERMINAL | SCREEN_INPUT_TERMINAL;

// The lines each side shows when the other fails to prove the code.
constexpr char kWrongCodeLine[] = "Wrong join code.";
constexpr char kHostUnprovenLine[] = "The host did not prove the join code.";

// The host's side of one connection's handshake.
struct HostHandshake {
  uint8_t key[kJoinKeySize];      // derived from the code the host shows
  uint8_t hostNonce[kNonceSize];  // fresh for this connection
};

enum ProofVerdict {
  PROOF_ACCEPTED,    // the joiner knows the code: send the reply (WELCOME)
  PROOF_WRONG_CODE,  // a well-formed proof of another code: send the reply (REFUSED), close
  PROOF_MALFORMED    // not a PROOF of the right shape: send the reply (REFUSED), close
};

// Starts a handshake on a new connection with a fresh nonce; hello is the message to send.
void StartHostHandshake(HostHandshake& handshake, const uint8_t key[kJoinKeySize], Message& hello);

// Judges the joiner's answer to HELLO, in constant time as to the proof. On PROOF_ACCEPTED
// *screenFlags holds the joiner's flags and reply is the WELCOME to send; otherwise reply is a
// REFUSED with the line the joined screen shows.
ProofVerdict CheckProof(const HostHandshake& handshake, const Message& proof, uint8_t* screenFlags,
                        Message& reply);

// A REFUSED message carrying line (cut to what one fits).
void MakeRefusal(const char* line, Message& refusal);

// The joiner's answer to hello: a fresh joinerNonce and the proof to send. False for anything
// but a HELLO of this protocol's version, or for screen flags outside kScreenFlagsKnown.
bool AnswerHello(const Message& hello, const uint8_t key[kJoinKeySize], uint8_t screenFlags,
                 uint8_t joinerNonce[kNonceSize], Message& proof);
// The host nonce of a HELLO that AnswerHello accepted, kept for CheckWelcome.
void HostNonceOf(const Message& hello, uint8_t hostNonce[kNonceSize]);

// True only for a WELCOME whose proof was made with key on these two nonces; a host that
// cannot prove the code is refused with kHostUnprovenLine.
bool CheckWelcome(const Message& welcome, const uint8_t key[kJoinKeySize],
                  const uint8_t hostNonce[kNonceSize], const uint8_t joinerNonce[kNonceSize]);
