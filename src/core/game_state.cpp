// The globals of the game and the two queries every action uses.
#include "core/game_state.h"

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
