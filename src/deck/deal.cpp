// The library shuffle, and the deal of the opening hand with its mulligans and starting life.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/random.h"
#include "core/turn_phases.h"
#include "core/zone_listing.h"
#include "deck/deck.h"

namespace {

constexpr int kFullShuffle = 100;  // exchanges of a shuffle (and what a count of 0 means)
constexpr int kSmallHand = 5;
constexpr int kSmallLife = 15;
constexpr int kFullHand = 7;
constexpr int kFullLife = 20;

// A drawn number n takes part in an exchange when the card carrying it (cardOf, the cards the
// numbers find) lies in the Library and n is also a card index, since the exchange itself
// addresses the cards n by index.
bool Exchangeable(const int16_t cardOf[kMaxNumber + 1], int p, int n) {
  if (n > kMaxCards) return false;
  int c = cardOf[n];
  return c != 0 && players[p].zone[c] == ZONE_LIBRARY;
}

void WriteQuestion(int p, const char* question) {
  ConWrite("Are  ");  // two blanks: the game's own wording
  ConWriteStr(players[p].name);
  ConWrite(question);
  ConLineEnd();
}

// Card `from` of p no longer carries number v and card `to` now does: the first card carrying
// v (cardOf[v], for numbers 1..n) is brought up to date.
void NumberMoved(int16_t cardOf[kMaxNumber + 1], int p, int n, int v, int from, int to) {
  if (v < 1 || v > n || v > kMaxNumber) return;
  int first = cardOf[v];
  if (first != from) {  // the first carrier still carries v, unless the new one comes before
    if (to < first) cardOf[v] = static_cast<int16_t>(to);
    return;
  }
  // The first carrier gave v away: the next one after it, or the new one if that comes first.
  int next = to;
  for (int c = from + 1; c < to; ++c) {
    if (players[p].stats[c].number == v) {
      next = c;
      break;
    }
  }
  cardOf[v] = static_cast<int16_t>(next);
}

// True when at least two numbers 1..n can take part in an exchange.
bool TwoExchangeable(const int16_t cardOf[kMaxNumber + 1], int p, int n) {
  int usable = 0;
  for (int k = 1; k <= n && usable < 2; ++k) {
    if (Exchangeable(cardOf, p, k)) ++usable;
  }
  return usable >= 2;
}

// Card c goes back to the library as the deck made it: what play left on it (the death and
// life marks, sickness, a shield, targets, current values, bonuses, combat damage, tapping,
// the zone a skill left from) is gone, so a deck kept for another game plays as in its first.
void ReturnToLibrary(int p, int c) {
  PlayerRecord& record = players[p];
  record.zone[c] = ZONE_LIBRARY;
  record.previousZone[c] = ZONE_LIBRARY;
  record.tapped[c] = 0;
  for (int status = ATTR_DEATH; status <= ATTR_SHIELD; ++status) ClearAttribute(p, c, status);
  LeavePlayReset(record.stats[c]);
  record.stats[c].combatDamage = 0;
}

}  // namespace

void ShuffleLibrary(bool isPlayer0, int p, uint8_t count) {
  int n = DeckSize(p);
  int exchanges = count == 0 ? kFullShuffle : count;
  // The numbers are looked up among the cards of the flag's player, which an exchange changes
  // only when that is p; then only the two numbers exchanged can find other cards.
  int16_t cardOf[kMaxNumber + 1];
  TakeCardsByNumber(isPlayer0, n, cardOf);
  bool ownNumbers = (isPlayer0 ? 0 : 1) == p;
  // When cards 1..n carry the numbers 1..n once each, as in every deck the game makes, they
  // still do after any exchange among them, and the two numbers simply change cards.
  bool permutation = ownNumbers && n >= 1 && n <= kMaxCards;
  for (int k = 1; k <= n && permutation; ++k) permutation = cardOf[k] != 0 && cardOf[k] <= n;
  // The draws below need two numbers that can pass. In a deck the game made, exchanges never
  // change how many can (one for each library card), so that is asked once; in a damaged deck
  // file (numbers on cards outside 1..n) they can, so it is asked before every exchange, and
  // the shuffle stops when they run out.
  if (permutation && !TwoExchangeable(cardOf, p, n)) return;
  // Every draw has the bound n: it is worked out once, and the draws are taken from a copy of
  // the game's generator, put back at the end, as Random(n) would take them.
  DrawBound bound = MakeDrawBound(n);
  RandomStream draws = GameRandomState();
  for (int i = 0; i < exchanges; ++i) {
    if (!permutation && !TwoExchangeable(cardOf, p, n)) break;
    int a;
    do {
      a = 1 + StreamBelow(draws, bound);
    } while (!Exchangeable(cardOf, p, a));
    int b;
    do {
      b = 1 + StreamBelow(draws, bound);
    } while (b == a || !Exchangeable(cardOf, p, b));
    // Tested by number, exchanged by index: once the numbers are mixed, cards a and b need not
    // be the library cards that passed, so a hand card can change its number in a mulligan.
    int8_t held = players[p].stats[a].number;
    int8_t other = players[p].stats[b].number;
    players[p].stats[a].number = other;
    players[p].stats[b].number = held;
    if (!ownNumbers || held == other) continue;
    if (permutation) {
      cardOf[held] = static_cast<int16_t>(b);
      cardOf[other] = static_cast<int16_t>(a);
      continue;
    }
    NumberMoved(cardOf, p, n, held, a, b);
    NumberMoved(cardOf, p, n, other, b, a);
  }
  SetGameRandomState(draws);
}

void DealOpeningHand(bool isPlayer0, int p) {
  bool small = DeckSize(p) <= kSmallDeckSize;
  int handSize = small ? kSmallHand : kFullHand;
  int startingLife = small ? kSmallLife : kFullLife;
  int mulligans = 0;
  int answer;
  do {
    do {
      ShuffleLibrary(isPlayer0, p, kFullShuffle);
      WriteQuestion(p, " Shuffle ok? (Y/n)");
      Ask(QUESTION_SHUFFLE, p, isPlayer0);
    } while (ConReadUpperKey() != 'Y');

    // Every deal, the first and each mulligan, draws from the whole deck.
    ForEachCardByNumber(isPlayer0, p, [&](int, int c) { ReturnToLibrary(p, c); });
    for (int drawn = 0; drawn < handSize - mulligans; ++drawn) DrawCard(isPlayer0, p);
    ListZone(isPlayer0, p, ZONE_HAND, 0);

    WriteQuestion(p, " muligan? (Y/n)");  // the game's own spelling
    ++mulligans;
    Ask(QUESTION_MULLIGAN, p, isPlayer0);
    answer = ConReadUpperKey();
  } while (answer == 'Y');
  players[p].life = static_cast<int16_t>(startingLife);
  // Every game starts with an empty pool: neither mana left over from the last game nor the
  // pool bytes a deck file carries may pay for anything or burn.
  players[p].manaTotal = 0;
  for (int8_t& counter : players[p].manaPool) counter = 0;
}
