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

// Takes the cards ForEachFoundCard(isPlayer0, size) visits among player p's cards into the
// sets: for a deck below 64 cards numbered in order, cards 1..size, whose zones are read eight
// at a time (bytes 0..63 of the zones lie within the record) and marked by mark(word, sets),
// which adds each set's bits 0..7 for the word's eight cards; for any other deck, by a walk
// that marks each card with markOne(zone, c, sets).
template <typename Mark, typename MarkOne>
inline void TakeFoundCards(bool isPlayer0, int size, int p, Mark mark, MarkOne markOne) {
  const uint8_t* zone = players[p].zone;
  if (size >= 1 && size < 64 && NumberedInOrder(players[isPlayer0 ? 0 : 1], size)) {
    uint64_t found = (~uint64_t{0} >> (63 - size)) & ~uint64_t{1};  // cards 1..size
    for (int first = 0; first <= size; first += 8)
      mark(EightBytes(zone + first), first, found >> first & 0xFF);
    return;
  }
  ForEachFoundCard(isPlayer0, size, [&](int, int c) { markOne(zone[c], c); });
}

void Add(CardSet& set, int c) {
  set.bits[c >> 6] |= uint64_t{1} << (c & 63);
}

}  // namespace

void FoundHandAndPlay(bool isPlayer0, int size, int p, CardSet& hand, CardSet& inPlay) {
  hand = inPlay = CardSet{{0, 0}};
  TakeFoundCards(
      isPlayer0, size, p,
      [&](uint64_t word, int first, uint64_t found) {
        hand.bits[0] |= (GatherHighBits(BytesEqual(word, ZONE_HAND)) & found) << first;
        uint64_t play = BytesEqual(word, ZONE_PLAY) | BytesEqual(word, ZONE_ATTACK) |
                        BytesEqual(word, ZONE_BLOCK);
        inPlay.bits[0] |= (GatherHighBits(play) & found) << first;
      },
      [&](uint8_t zone, int c) {
        if (zone == ZONE_HAND) Add(hand, c);
        if (InPlay(zone)) Add(inPlay, c);
      });
}

CardSet FoundCardsInZone(bool isPlayer0, int size, int p, uint8_t zone) {
  CardSet set{{0, 0}};
  TakeFoundCards(
      isPlayer0, size, p,
      [&](uint64_t word, int first, uint64_t found) {
        set.bits[0] |= (GatherHighBits(BytesEqual(word, zone)) & found) << first;
      },
      [&](uint8_t cardZone, int c) {
        if (cardZone == zone) Add(set, c);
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
