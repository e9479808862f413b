// The globals of the game and the two queries every action uses.
#include "core/game_state.h"

#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PlayerRecord players[2];
const DeckPlan kInitialDeckPlan = {{kSmallDeckSize, 10, 4, 0, 0, 3, 4, 4}};
DeckPlan deckPlans[2] = {kInitialDeckPlan, kInitialDeckPlan};
uint8_t currentPhase;
uint16_t turnCounter;
String255 turnHeader;
bool activeIsPlayer0;
uint8_t listedCount;
StackEntry SpellStack[kStackCapacity];

void ResetGameState() {
  std::memset(players, 0, sizeof players);
  deckPlans[0] = deckPlans[1] = kInitialDeckPlan;
  currentPhase = 0;
  turnCounter = 0;
  std::memset(&turnHeader, 0, sizeof turnHeader);
  activeIsPlayer0 = false;
  listedCount = 0;
  std::memset(SpellStack, 0, sizeof SpellStack);
}

int16_t FindCardByNumber(bool isPlayer0, int16_t n) {
  // Only n in -128..127 can match a signed byte; the search still looks at all 100 cards.
  const PlayerRecord& record = players[isPlayer0 ? 0 : 1];
  for (int16_t c = 1; c <= kMaxCards; ++c) {
    if (record.stats[c].number == n) return c;
  }
  return 0;
}

void TakeCardsByNumber(bool isPlayer0, int size, int16_t cardOf[kMaxNumber + 1]) {
  if (size > kMaxNumber) size = kMaxNumber;
  cardOf[0] = 0;
  for (int k = 1; k <= size; ++k) cardOf[k] = 0;
  ForEachFoundCard(isPlayer0, size, [&](int n, int c) { cardOf[n] = static_cast<int16_t>(c); });
}

namespace {

// A run of consecutive zone bytes, compared with a zone all at once, with no branch on them:
// sixteen with the processor's byte-vector instructions where it has them, else eight in a
// word.
#if defined(__SSE2__)
constexpr int kChunkCards = 16;
struct ZoneChunk {
  __m128i bytes;
};

inline ZoneChunk LoadChunk(const uint8_t* bytes) {
  return ZoneChunk{_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))};
}

// Bit i set for each byte i of chunk (the i-th in memory) equal to one of the zones.
inline uint64_t ChunkIn(const ZoneChunk& chunk, std::initializer_list<uint8_t> zones) {
  __m128i equal = _mm_setzero_si128();
  for (uint8_t zone : zones)
    equal =
        _mm_or_si128(equal, _mm_cmpeq_epi8(chunk.bytes, _mm_set1_epi8(static_cast<char>(zone))));
  return static_cast<unsigned>(_mm_movemask_epi8(equal));
}
#else
constexpr int kChunkCards = 8;
constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kGatherHighBits = 0x0102040810204080ULL;
struct ZoneChunk {
  uint64_t bytes;  // the first byte in the lowest
};

inline ZoneChunk LoadChunk(const uint8_t* bytes) {
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];  // one load on most machines
  return ZoneChunk{word};
}

// As above, from the high bit of each byte equal to a zone: a byte of x = bytes ^ zone is zero
// exactly when adding 0x7F to its low seven bits leaves its high bit clear and its own high bit
// is clear too, and no byte carries into the next. The high bits are then gathered in order.
inline uint64_t ChunkIn(const ZoneChunk& chunk, std::initializer_list<uint8_t> zones) {
  uint64_t equal = 0;
  for (uint8_t zone : zones) {
    uint64_t x = chunk.bytes ^ (kEveryByte * zone);
    equal |= ~(((x & kLowSeven) + kLowSeven) | x) & kHighBits;
  }
  return ((equal >> 7) * kGatherHighBits) >> 56;
}
#endif

// Calls mark(chunk, first) for the bytes of cards 0..size (size at most kMaxCards) of one of a
// record's per-card arrays (zone or tapped), chunk holding those of cards first..first +
// kChunkCards - 1. The last run is read as the array's last kChunkCards bytes, so it may repeat
// cards already marked. The caller keeps only the bits of cards 1..size (KeepCardsUpTo).
template <typename Mark>
inline void MarkBytes(const uint8_t (&bytes)[kMaxCards + 1], int size, Mark mark) {
  constexpr int kLastWholeChunk = kMaxCards + 1 - kChunkCards;  // the last whole run starts here
  static_assert(kLastWholeChunk / 64 == kMaxCards / 64, "the last run lies in one word");
  int first = 0;
  for (; first <= size && first <= kLastWholeChunk; first += kChunkCards)
    mark(LoadChunk(bytes + first), first);
  if (first <= size) mark(LoadChunk(bytes + kLastWholeChunk), kLastWholeChunk);
}

// Keeps only cards 1..size of set.
void KeepCardsUpTo(CardSet& set, int size) {
  uint64_t low = size >= 63 ? ~uint64_t{0} : (uint64_t{2} << size) - 1;
  uint64_t high = size >= 127 ? ~uint64_t{0} : size < 64 ? 0 : (uint64_t{2} << (size - 64)) - 1;
  set.bits[0] &= low & ~uint64_t{1};
  set.bits[1] &= high;
}

void Add(CardSet& set, int c) {
  set.bits[c >> 6] |= uint64_t{1} << (c & 63);
}

void AddChunk(CardSet& set, int first, uint64_t bits) {
  set.bits[first >> 6] |= bits << (first & 63);  // a chunk never straddles two words
}

}  // namespace

void HandAndPlayCards(int p, int size, CardSet& hand, CardSet& inPlay) {
  hand = inPlay = CardSet{{0, 0}};
  if (size > kMaxCards) size = kMaxCards;
  MarkBytes(players[p].zone, size, [&](const ZoneChunk& chunk, int first) {
    AddChunk(hand, first, ChunkIn(chunk, {ZONE_HAND}));
    AddChunk(inPlay, first, ChunkIn(chunk, {ZONE_PLAY, ZONE_ATTACK, ZONE_BLOCK}));
  });
  KeepCardsUpTo(hand, size);
  KeepCardsUpTo(inPlay, size);
}

void FoundHandAndPlay(bool isPlayer0, int size, int p, CardSet& hand, CardSet& inPlay) {
  // In a deck numbered in order the cards found are 1..size.
  if (NumberedInOrder(players[isPlayer0 ? 0 : 1], size > kMaxNumber ? kMaxNumber : size)) {
    HandAndPlayCards(p, size, hand, inPlay);
    return;
  }
  hand = inPlay = CardSet{{0, 0}};
  const uint8_t* zone = players[p].zone;
  ForEachFoundCard(isPlayer0, size, [&](int, int c) {
    if (zone[c] == ZONE_HAND) Add(hand, c);
    if (InPlay(zone[c])) Add(inPlay, c);
  });
}

CardSet CardsInZone(int p, int size, uint8_t zone) {
  CardSet set{{0, 0}};
  if (size > kMaxCards) size = kMaxCards;
  MarkBytes(players[p].zone, size, [&](const ZoneChunk& chunk, int first) {
    AddChunk(set, first, ChunkIn(chunk, {zone}));
  });
  KeepCardsUpTo(set, size);
  return set;
}

CardSet UntappedCards(int p, int size) {
  CardSet set{{0, 0}};
  if (size > kMaxCards) size = kMaxCards;
  MarkBytes(players[p].tapped, size,
            [&](const ZoneChunk& chunk, int first) { AddChunk(set, first, ChunkIn(chunk, {0})); });
  KeepCardsUpTo(set, size);
  return set;
}

CardSet FoundCardsInZone(bool isPlayer0, int size, int p, uint8_t zone) {
  if (NumberedInOrder(players[isPlayer0 ? 0 : 1], size > kMaxNumber ? kMaxNumber : size))
    return CardsInZone(p, size, zone);
  CardSet set{{0, 0}};
  ForEachFoundCard(isPlayer0, size, [&](int, int c) {
    if (players[p].zone[c] == zone) Add(set, c);
  });
  return set;
}

int16_t FindChosenCard(bool isPlayer0, int16_t n) {
  if (n < 1 || n > DeckSize(isPlayer0 ? 0 : 1)) return 0;
  return FindCardByNumber(isPlayer0, n);
}

bool StackZoneEmpty() {
  for (int i = 0; i < 2; ++i) {
    CardSet onStack = CardsInZone(i, DeckSize(i), ZONE_STACK);
    if ((onStack.bits[0] | onStack.bits[1]) != 0) return false;
  }
  return true;
}

int FirstCardType(int p, int c) {
  for (int t = ATTR_LAND; t <= ATTR_INSTANT; ++t) {
    if (HasAttribute(p, c, t)) return t;
  }
  return 0;
}

bool HoldsDeck(int p) {
  int size = DeckSize(p);
  if (size < 1) return false;
  for (int k = 1; k <= size; ++k) {
    if (FindCardByNumber(p == 0, static_cast<int16_t>(k)) == 0) return false;
  }
  return true;
}

void LeavePlayReset(CardStats& stats) {
  stats.target = 0;
  stats.curPower = 0;
  stats.curToughness = 0;
  stats.skillTarget = 0;
  stats.powerBonus = 0;
  stats.toughnessBonus = 0;
}
