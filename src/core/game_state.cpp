// The globals of the game and the two queries every action uses.
#include "core/game_state.h"

#include <bit>
#include <cstring>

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

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kGatherHighBits = 0x0102040810204080ULL;

// The high bit of each byte of word (byte i the i-th in memory) that equals value, worked out
// for the eight bytes at once with no branch on them: a byte of x = word ^ value is zero
// exactly when adding 0x7F to its low seven bits leaves its high bit clear and its own high bit
// is clear too, and no byte carries into the next.
inline uint64_t BytesEqual(uint64_t word, unsigned value) {
  uint64_t x = word ^ (kEveryByte * value);
  return ~(((x & kLowSeven) + kLowSeven) | x) & kHighBits;
}

// The high bits of the bytes, as bits 0..7 in byte order.
inline uint64_t GatherHighBits(uint64_t high) {
  return ((high >> 7) * kGatherHighBits) >> 56;
}

// Eight bytes as a word, the first in the lowest byte.
inline uint64_t EightBytes(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native != std::endian::little) {
    word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
  }
  return word;
}

// Calls mark(word, first) for the zones of player p's cards 0..size (size at most kMaxCards),
// eight at a time, word holding the zones of cards first..first + 7 (the last few of the record
// are read one by one); the caller keeps only the bits of cards 1..size (CardsUpTo).
template <typename Mark>
inline void MarkZones(int p, int size, Mark mark) {
  const uint8_t* zone = players[p].zone;
  constexpr int kLastWholeWord = kMaxCards + 1 - 8;  // the last eight zones start here
  int first = 0;
  for (; first <= size && first <= kLastWholeWord; first += 8)
    mark(EightBytes(zone + first), first);
  if (first <= size) {
    uint64_t word = 0;
    for (int i = kMaxCards - first; i >= 0; --i) word = word << 8 | zone[first + i];
    mark(word, first);
  }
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

void AddEight(CardSet& set, int first, uint64_t bits) {
  set.bits[first >> 6] |= bits << (first & 63);  // eight cards never straddle two words
}

}  // namespace

void HandAndPlayCards(int p, int size, CardSet& hand, CardSet& inPlay) {
  hand = inPlay = CardSet{{0, 0}};
  if (size > kMaxCards) size = kMaxCards;
  MarkZones(p, size, [&](uint64_t word, int first) {
    AddEight(hand, first, GatherHighBits(BytesEqual(word, ZONE_HAND)));
    uint64_t play =
        BytesEqual(word, ZONE_PLAY) | BytesEqual(word, ZONE_ATTACK) | BytesEqual(word, ZONE_BLOCK);
    AddEight(inPlay, first, GatherHighBits(play));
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

CardSet FoundCardsInZone(bool isPlayer0, int size, int p, uint8_t zone) {
  CardSet set{{0, 0}};
  if (NumberedInOrder(players[isPlayer0 ? 0 : 1], size > kMaxNumber ? kMaxNumber : size)) {
    MarkZones(p, size, [&](uint64_t word, int first) {
      AddEight(set, first, GatherHighBits(BytesEqual(word, zone)));
    });
    KeepCardsUpTo(set, size);
    return set;
  }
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
    int size = DeckSize(i) < kMaxCards ? DeckSize(i) : kMaxCards;
    if (size > 0 && std::memchr(&players[i].zone[1], ZONE_STACK, static_cast<size_t>(size)))
      return false;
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
