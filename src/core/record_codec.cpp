// The deck-file image of a player record: 6391 bytes, fields one after another without gaps,
// multi-byte numbers little-endian two's complement. Every byte position is part of the format.
#include <cstring>

#include "core/game_state.h"

namespace {

constexpr int kOffVersion = 0;       // 13 bytes: string of capacity 12
constexpr int kOffName = 13;         // 256 bytes: string of capacity 255
constexpr int kOffCards = 269;       // 100 x 39 attribute bytes
constexpr int kOffManaTotal = 4169;  // int16
constexpr int kOffManaPool = 4171;   // 6 x int8
constexpr int kOffStats = 4177;      // 100 x 13 signed bytes
constexpr int kOffReserved = 5477;   // 1 byte
constexpr int kOffCosts = 5478;      // 100 x 6 signed bytes
constexpr int kOffZone = 6078;       // 100 bytes
constexpr int kOffPreviousZone = 6178;
constexpr int kOffTapped = 6278;
constexpr int kOffLife = 6378;  // int16
constexpr int kOffLandPlayed = 6380;
constexpr int kOffAttackDeclared = 6381;
constexpr int kOffHasActed = 6382;
constexpr int kOffSavedPlan = 6383;  // 8 signed bytes
static_assert(kOffSavedPlan + kPlanEntries == kDeckFileSize, "the record is 6391 bytes");
static_assert(sizeof(CardAttributes) == 39 && sizeof(CardStats) == 13 && sizeof(CardCost) == 6);
static_assert(sizeof(String12) == 13 && sizeof(String255) == 256 && sizeof(DeckPlan) == 8);

void PutInt16(uint8_t* out, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(bits & 0xFF);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

int16_t GetInt16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

}  // namespace

// Byte-sized fields are copied as they stand; the structures hold nothing but bytes, so their
// in-memory image is the file image.
void EncodePlayerRecord(const PlayerRecord& r, uint8_t out[kDeckFileSize]) {
  std::memcpy(out + kOffVersion, &r.version, sizeof r.version);
  std::memcpy(out + kOffName, &r.name, sizeof r.name);
  std::memcpy(out + kOffCards, &r.cards[1], kMaxCards * sizeof(CardAttributes));
  PutInt16(out + kOffManaTotal, r.manaTotal);
  std::memcpy(out + kOffManaPool, r.manaPool, kManaKinds);
  std::memcpy(out + kOffStats, &r.stats[1], kMaxCards * sizeof(CardStats));
  out[kOffReserved] = r.reserved;
  std::memcpy(out + kOffCosts, &r.costs[1], kMaxCards * sizeof(CardCost));
  std::memcpy(out + kOffZone, &r.zone[1], kMaxCards);
  std::memcpy(out + kOffPreviousZone, &r.previousZone[1], kMaxCards);
  std::memcpy(out + kOffTapped, &r.tapped[1], kMaxCards);
  PutInt16(out + kOffLife, r.life);
  out[kOffLandPlayed] = r.landPlayed;
  out[kOffAttackDeclared] = r.attackDeclared;
  out[kOffHasActed] = r.hasActed;
  std::memcpy(out + kOffSavedPlan, &r.savedPlan, sizeof r.savedPlan);
}

void DecodePlayerRecord(const uint8_t in[kDeckFileSize], PlayerRecord& r) {
  std::memset(&r, 0, sizeof r);  // the unused element 0 of each card array stays zero
  std::memcpy(&r.version, in + kOffVersion, sizeof r.version);
  std::memcpy(&r.name, in + kOffName, sizeof r.name);
  std::memcpy(&r.cards[1], in + kOffCards, kMaxCards * sizeof(CardAttributes));
  r.manaTotal = GetInt16(in + kOffManaTotal);
  std::memcpy(r.manaPool, in + kOffManaPool, kManaKinds);
  std::memcpy(&r.stats[1], in + kOffStats, kMaxCards * sizeof(CardStats));
  r.reserved = in[kOffReserved];
  std::memcpy(&r.costs[1], in + kOffCosts, kMaxCards * sizeof(CardCost));
  std::memcpy(&r.zone[1], in + kOffZone, kMaxCards);
  std::memcpy(&r.previousZone[1], in + kOffPreviousZone, kMaxCards);
  std::memcpy(&r.tapped[1], in + kOffTapped, kMaxCards);
  r.life = GetInt16(in + kOffLife);
  r.landPlayed = in[kOffLandPlayed];
  r.attackDeclared = in[kOffAttackDeclared];
  r.hasActed = in[kOffHasActed];
  std::memcpy(&r.savedPlan, in + kOffSavedPlan, sizeof r.savedPlan);
}
