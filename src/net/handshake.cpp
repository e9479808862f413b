// The key exchange bound to the code between the host and the one who joins (see handshake.h).
// Every primitive is libsodium's: ristretto255 for the group, SHA-512 to hash onto it, BLAKE2b
// for the transcript and the keys, HMAC-SHA256 for the proofs, the secret stream for the rest.
#include "net/handshake.h"

#include <sodium.h>

#include <cstring>

namespace {

static_assert(crypto_core_ristretto255_BYTES == kPointSize, "a point as the wire carries it");
static_assert(crypto_core_ristretto255_SCALARBYTES == kScalarSize, "a scalar of the group");
static_assert(crypto_auth_hmacsha256_BYTES == kProofSize, "a proof is one HMAC-SHA256");
static_assert(crypto_auth_hmacsha256_KEYBYTES == kJoinKeySize, "a session key keys the HMAC");
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == kJoinKeySize,
              "a session key keys a stream");

// Written before what is hashed, so that no hash here serves another use; a new form of the
// handshake would change the version at their end.
constexpr char kGeneratorLabel[] = "vellumar generator v2";
constexpr char kTranscriptLabel[] = "vellumar transcript v2";
constexpr char kSessionContext[] = "vlmrsess";  // crypto_kdf's eight-byte context
static_assert(sizeof kSessionContext - 1 == crypto_kdf_CONTEXTBYTES, "a kdf context");

// The session keys' numbers in the derivation from the shared secret.
enum SessionKey : uint64_t {
  KEY_JOINER_PROOF = 1,
  KEY_HOST_PROOF,
  KEY_TO_HOST,
  KEY_TO_JOINER,
};

// Where HELLO, PROOF and WELCOME keep their parts.
constexpr int kHelloNonceAt = 1;
constexpr int kHelloPointsAt = kHelloNonceAt + kNonceSize;
constexpr int kProofKindAt = 0;
constexpr int kProofFlagsAt = 1;
constexpr int kProofPointAt = 2;
constexpr int kProofProofAt = kProofPointAt + kPointSize;
constexpr int kProofHeaderAt = kProofProofAt + kProofSize;
constexpr int kWelcomeHeaderAt = kProofSize;
constexpr int kHelloSize = kHelloPointsAt + kSeatKinds * kPointSize;  // HELLO's payload

// The generator of a seat kind's code on this session: its key and the session nonce hashed
// onto the group, so neither side knows its discrete logarithm against any other.
void Generator(const uint8_t key[kJoinKeySize], uint8_t kind, const uint8_t nonce[kNonceSize],
               uint8_t generator[kPointSize]) {
  crypto_hash_sha512_state hash;
  crypto_hash_sha512_init(&hash);
  crypto_hash_sha512_update(&hash, reinterpret_cast<const uint8_t*>(kGeneratorLabel),
                            sizeof kGeneratorLabel - 1);
  crypto_hash_sha512_update(&hash, &kind, 1);
  crypto_hash_sha512_update(&hash, key, kJoinKeySize);
  crypto_hash_sha512_update(&hash, nonce, kNonceSize);
  uint8_t digest[crypto_hash_sha512_BYTES];
  crypto_hash_sha512_final(&hash, digest);
  crypto_core_ristretto255_from_hash(generator, digest);
  sodium_memzero(digest, sizeof digest);
}

// A fresh secret scalar and its point on generator.
void Blind(const uint8_t generator[kPointSize], uint8_t scalar[kScalarSize],
           uint8_t point[kPointSize]) {
  // A random scalar is never zero in practice; the loop makes sure of it.
  do {
    crypto_core_ristretto255_scalar_random(scalar);
  } while (crypto_scalarmult_ristretto255(point, scalar, generator) != 0);
}

// The hash of all both sides said: the HELLO's payload, then the joiner's kind, flags and point.
void Transcript(const uint8_t* hello, uint8_t kind, uint8_t flags,
                const uint8_t joinerPoint[kPointSize], uint8_t transcript[kTranscriptSize]) {
  crypto_generichash_state hash;
  crypto_generichash_init(&hash, nullptr, 0, kTranscriptSize);
  crypto_generichash_update(&hash, reinterpret_cast<const uint8_t*>(kTranscriptLabel),
                            sizeof kTranscriptLabel - 1);
  crypto_generichash_update(&hash, hello, static_cast<size_t>(MaxPayloadOf(MSG_HELLO)));
  crypto_generichash_update(&hash, &kind, 1);
  crypto_generichash_update(&hash, &flags, 1);
  crypto_generichash_update(&hash, joinerPoint, kPointSize);
  crypto_generichash_final(&hash, transcript, kTranscriptSize);
}

// The four session keys from the shared point and the transcript. False when the other side's
// point makes no shared point (not on the group, or the identity).
struct SessionKeys {
  uint8_t joinerProof[kJoinKeySize];
  uint8_t hostProof[kJoinKeySize];
  uint8_t toHost[kJoinKeySize];
  uint8_t toJoiner[kJoinKeySize];
};

bool DeriveKeys(const uint8_t scalar[kScalarSize], const uint8_t otherPoint[kPointSize],
                const uint8_t transcript[kTranscriptSize], SessionKeys& keys) {
  uint8_t shared[kPointSize];
  if (crypto_core_ristretto255_is_valid_point(otherPoint) != 1 ||
      crypto_scalarmult_ristretto255(shared, scalar, otherPoint) != 0)
    return false;
  uint8_t master[crypto_kdf_KEYBYTES];
  crypto_generichash(master, sizeof master, shared, sizeof shared, transcript, kTranscriptSize);
  crypto_kdf_derive_from_key(keys.joinerProof, kJoinKeySize, KEY_JOINER_PROOF, kSessionContext,
                             master);
  crypto_kdf_derive_from_key(keys.hostProof, kJoinKeySize, KEY_HOST_PROOF, kSessionContext, master);
  crypto_kdf_derive_from_key(keys.toHost, kJoinKeySize, KEY_TO_HOST, kSessionContext, master);
  crypto_kdf_derive_from_key(keys.toJoiner, kJoinKeySize, KEY_TO_JOINER, kSessionContext, master);
  sodium_memzero(shared, sizeof shared);
  sodium_memzero(master, sizeof master);
  return true;
}

constexpr char kMalformedLine[] = "The join message was malformed.";

}  // namespace

void StartHostHandshake(HostHandshake& handshake, const uint8_t playKey[kJoinKeySize],
                        const uint8_t watchKey[kJoinKeySize], Message& hello) {
  std::memcpy(handshake.keys[SEAT_PLAY], playKey, kJoinKeySize);
  std::memcpy(handshake.keys[SEAT_WATCH], watchKey, kJoinKeySize);
  randombytes_buf(handshake.sessionNonce, kNonceSize);
  hello.type = MSG_HELLO;
  hello.length = static_cast<uint16_t>(MaxPayloadOf(MSG_HELLO));
  hello.payload[0] = kProtocolVersion;
  std::memcpy(hello.payload + kHelloNonceAt, handshake.sessionNonce, kNonceSize);
  for (int kind = 0; kind < kSeatKinds; ++kind) {
    uint8_t generator[kPointSize];
    Generator(handshake.keys[kind], static_cast<uint8_t>(kind), handshake.sessionNonce, generator);
    Blind(generator, handshake.scalars[kind], handshake.points[kind]);
    std::memcpy(hello.payload + kHelloPointsAt + kind * kPointSize, handshake.points[kind],
                kPointSize);
  }
}

ProofVerdict CheckProof(HostHandshake& handshake, const Message& proof, uint8_t* kind,
                        uint8_t* screenFlags, Message& reply, Sealer& toPeer, Opener& fromPeer) {
  const uint8_t* at = proof.payload;
  if (proof.type != MSG_PROOF || proof.length != MaxPayloadOf(MSG_PROOF) ||
      at[kProofKindAt] >= kSeatKinds || (at[kProofFlagsAt] & ~kScreenFlagsKnown) != 0) {
    MakeRefusal(kMalformedLine, reply);
    return PROOF_MALFORMED;
  }
  uint8_t seat = at[kProofKindAt];
  // The HELLO this connection was sent, rebuilt for the transcript.
  uint8_t hello[kHelloSize];
  hello[0] = kProtocolVersion;
  std::memcpy(hello + kHelloNonceAt, handshake.sessionNonce, kNonceSize);
  for (int each = 0; each < kSeatKinds; ++each)
    std::memcpy(hello + kHelloPointsAt + each * kPointSize, handshake.points[each], kPointSize);
  uint8_t transcript[kTranscriptSize];
  Transcript(hello, seat, at[kProofFlagsAt], at + kProofPointAt, transcript);
  SessionKeys keys;
  if (!DeriveKeys(handshake.scalars[seat], at + kProofPointAt, transcript, keys)) {
    MakeRefusal(kMalformedLine, reply);
    return PROOF_MALFORMED;
  }
  bool proven = crypto_auth_hmacsha256_verify(at + kProofProofAt, transcript, kTranscriptSize,
                                              keys.joinerProof) == 0;
  if (!proven || crypto_secretstream_xchacha20poly1305_init_pull(
                     &fromPeer.state, at + kProofHeaderAt, keys.toHost) != 0) {
    sodium_memzero(&keys, sizeof keys);
    MakeRefusal(kWrongCodeLine, reply);
    return PROOF_WRONG_CODE;
  }
  *kind = seat;
  *screenFlags = at[kProofFlagsAt];
  reply.type = MSG_WELCOME;
  reply.length = static_cast<uint16_t>(MaxPayloadOf(MSG_WELCOME));
  crypto_auth_hmacsha256(reply.payload, transcript, kTranscriptSize, keys.hostProof);
  crypto_secretstream_xchacha20poly1305_init_push(&toPeer.state, reply.payload + kWelcomeHeaderAt,
                                                  keys.toJoiner);
  sodium_memzero(&keys, sizeof keys);
  sodium_memzero(handshake.scalars, sizeof handshake.scalars);
  return PROOF_ACCEPTED;
}

void MakeRefusal(const char* line, Message& refusal) {
  size_t length = std::strlen(line);
  if (length > kLineOnWire) length = kLineOnWire;
  refusal.type = MSG_REFUSED;
  refusal.length = static_cast<uint16_t>(length);
  std::memcpy(refusal.payload, line, length);
}

bool AnswerHello(const Message& hello, const uint8_t key[kJoinKeySize], uint8_t kind,
                 uint8_t screenFlags, JoinerHandshake& state, Message& proof, Sealer& toHost) {
  if (hello.type != MSG_HELLO || hello.length != MaxPayloadOf(MSG_HELLO)) return false;
  if (hello.payload[0] != kProtocolVersion || kind >= kSeatKinds ||
      (screenFlags & ~kScreenFlagsKnown) != 0)
    return false;
  uint8_t generator[kPointSize];
  Generator(key, kind, hello.payload + kHelloNonceAt, generator);
  uint8_t scalar[kScalarSize];
  uint8_t point[kPointSize];
  Blind(generator, scalar, point);
  Transcript(hello.payload, kind, screenFlags, point, state.transcript);
  SessionKeys keys;
  bool derived = DeriveKeys(scalar, hello.payload + kHelloPointsAt + kind * kPointSize,
                            state.transcript, keys);
  sodium_memzero(scalar, sizeof scalar);
  if (!derived) return false;
  proof.type = MSG_PROOF;
  proof.length = static_cast<uint16_t>(MaxPayloadOf(MSG_PROOF));
  proof.payload[kProofKindAt] = kind;
  proof.payload[kProofFlagsAt] = screenFlags;
  std::memcpy(proof.payload + kProofPointAt, point, kPointSize);
  crypto_auth_hmacsha256(proof.payload + kProofProofAt, state.transcript, kTranscriptSize,
                         keys.joinerProof);
  crypto_secretstream_xchacha20poly1305_init_push(&toHost.state, proof.payload + kProofHeaderAt,
                                                  keys.toHost);
  std::memcpy(state.hostProofKey, keys.hostProof, kJoinKeySize);
  std::memcpy(state.receiveKey, keys.toJoiner, kJoinKeySize);
  sodium_memzero(&keys, sizeof keys);
  return true;
}

bool CheckWelcome(const Message& welcome, JoinerHandshake& state, Opener& fromHost) {
  bool holds = welcome.type == MSG_WELCOME && welcome.length == MaxPayloadOf(MSG_WELCOME) &&
               crypto_auth_hmacsha256_verify(welcome.payload, state.transcript, kTranscriptSize,
                                             state.hostProofKey) == 0 &&
               crypto_secretstream_xchacha20poly1305_init_pull(
                   &fromHost.state, welcome.payload + kWelcomeHeaderAt, state.receiveKey) == 0;
  sodium_memzero(&state, sizeof state);
  return holds;
}
