// The mutual proof of the join code between the host and the joining player.
#include "net/handshake.h"

#include <sodium.h>

#include <cstring>

// HELLO and PROOF always fill their type's largest payload, so their lengths are the wire's.
namespace {

// Each proof names who makes it, so the host's proof can never be sent back as the joiner's.
constexpr char kJoinerLabel[] = "joiner";
constexpr char kHostLabel[] = "host";

constexpr int kLabelCapacity = 8;                  // bytes of the longer label, with room to spare
constexpr int kFlagsAt = kNonceSize + kProofSize;  // where PROOF keeps the screen flags
static_assert(crypto_auth_hmacsha256_BYTES == kProofSize, "a proof is one HMAC-SHA256");
static_assert(crypto_auth_hmacsha256_KEYBYTES == kJoinKeySize, "the join key keys the HMAC");

// What a proof is made over: the label, then both nonces.
struct ProvenText {
  uint8_t bytes[kLabelCapacity + 2 * kNonceSize];
  size_t length;
};

ProvenText MakeProvenText(const char* label, const uint8_t hostNonce[kNonceSize],
                          const uint8_t joinerNonce[kNonceSize]) {
  ProvenText text;
  size_t labelLength = std::strlen(label);
  std::memcpy(text.bytes, label, labelLength);
  std::memcpy(text.bytes + labelLength, hostNonce, kNonceSize);
  std::memcpy(text.bytes + labelLength + kNonceSize, joinerNonce, kNonceSize);
  text.length = labelLength + 2 * kNonceSize;
  return text;
}

void Prove(const char* label, const uint8_t key[kJoinKeySize], const uint8_t hostNonce[kNonceSize],
           const uint8_t joinerNonce[kNonceSize], uint8_t proof[kProofSize]) {
  ProvenText text = MakeProvenText(label, hostNonce, joinerNonce);
  crypto_auth_hmacsha256(proof, text.bytes, text.length, key);
}

// Constant time: how much of a wrong proof was right shows in no timing.
bool ProofHolds(const char* label, const uint8_t key[kJoinKeySize],
                const uint8_t hostNonce[kNonceSize], const uint8_t joinerNonce[kNonceSize],
                const uint8_t proof[kProofSize]) {
  ProvenText text = MakeProvenText(label, hostNonce, joinerNonce);
  return crypto_auth_hmacsha256_verify(proof, text.bytes, text.length, key) == 0;
}

constexpr char kMalformedLine[] = "The join message was malformed.";

}  // namespace

void StartHostHandshake(HostHandshake& handshake, const uint8_t key[kJoinKeySize], Message& hello) {
  std::memcpy(handshake.key, key, kJoinKeySize);
  randombytes_buf(handshake.hostNonce, kNonceSize);
  hello.type = MSG_HELLO;
  hello.length = static_cast<uint16_t>(MaxPayloadOf(MSG_HELLO));
  hello.payload[0] = kProtocolVersion;
  std::memcpy(hello.payload + 1, handshake.hostNonce, kNonceSize);
}

ProofVerdict CheckProof(const HostHandshake& handshake, const Message& proof, uint8_t* screenFlags,
                        Message& reply) {
  if (proof.type != MSG_PROOF || proof.length != MaxPayloadOf(MSG_PROOF) ||
      (proof.payload[kFlagsAt] & ~kScreenFlagsKnown) != 0) {
    MakeRefusal(kMalformedLine, reply);
    return PROOF_MALFORMED;
  }
  const uint8_t* joinerNonce = proof.payload;
  if (!ProofHolds(kJoinerLabel, handshake.key, handshake.hostNonce, joinerNonce,
                  proof.payload + kNonceSize)) {
    MakeRefusal(kWrongCodeLine, reply);
    return PROOF_WRONG_CODE;
  }
  *screenFlags = proof.payload[kFlagsAt];
  reply.type = MSG_WELCOME;
  reply.length = kProofSize;
  Prove(kHostLabel, handshake.key, handshake.hostNonce, joinerNonce, reply.payload);
  return PROOF_ACCEPTED;
}

void MakeRefusal(const char* line, Message& refusal) {
  size_t length = std::strlen(line);
  if (length > kLineOnWire) length = kLineOnWire;
  refusal.type = MSG_REFUSED;
  refusal.length = static_cast<uint16_t>(length);
  std::memcpy(refusal.payload, line, length);
}

bool AnswerHello(const Message& hello, const uint8_t key[kJoinKeySize], uint8_t screenFlags,
                 uint8_t joinerNonce[kNonceSize], Message& proof) {
  if (hello.type != MSG_HELLO || hello.length != MaxPayloadOf(MSG_HELLO)) return false;
  if (hello.payload[0] != kProtocolVersion || (screenFlags & ~kScreenFlagsKnown) != 0) return false;
  randombytes_buf(joinerNonce, kNonceSize);
  proof.type = MSG_PROOF;
  proof.length = static_cast<uint16_t>(MaxPayloadOf(MSG_PROOF));
  std::memcpy(proof.payload, joinerNonce, kNonceSize);
  Prove(kJoinerLabel, key, hello.payload + 1, joinerNonce, proof.payload + kNonceSize);
  proof.payload[kFlagsAt] = screenFlags;
  return true;
}

void HostNonceOf(const Message& hello, uint8_t hostNonce[kNonceSize]) {
  std::memcpy(hostNonce, hello.payload + 1, kNonceSize);
}

bool CheckWelcome(const Message& welcome, const uint8_t key[kJoinKeySize],
                  const uint8_t hostNonce[kNonceSize], const uint8_t joinerNonce[kNonceSize]) {
  if (welcome.type != MSG_WELCOME || welcome.length != kProofSize) return false;
  return ProofHolds(kHostLabel, key, hostNonce, joinerNonce, welcome.payload);
}
