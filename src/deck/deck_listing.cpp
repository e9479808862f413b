// The deck listing a player judges a new or loaded deck by: one line per card in library
// order, the tallies per card type against the plan, and the deck's mana cost summary.
#include "core/console.h"
#include "core/game_state.h"
#include "core/zone_listing.h"
#include "deck/deck.h"

namespace {

constexpr int kPauseEvery = 26;  // the listing waits for a key before every 26th line
constexpr int kNoCardType = 0;   // tally slot of a card with no card type (damaged file)

// Writes total / count with two decimals, rounded to the nearest hundredth, halves away from
// zero, right-aligned in width columns. count is above 0.
void WriteAverage(int total, int count, int width) {
  int magnitude = total < 0 ? -total : total;
  int hundredths = (magnitude * 200 + count) / (2 * count);
  char text[kIntTextCapacity + 4];
  int length = 0;
  if (total < 0 && hundredths > 0) text[length++] = '-';
  length += FormatInt(hundredths / 100, text + length);
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + hundredths % 100 / 10);
  text[length++] = static_cast<char>('0' + hundredths % 10);
  text[length] = '\0';
  ConWrite(text, width);
}

}  // namespace

void ListDeck(int p, bool pauses) {
  const DeckPlan plan = deckPlans[p];
  const PlayerRecord& record = players[p];
  int tally[ATTR_INSTANT + 1] = {};
  int16_t costTotal = 0;  // 16 bits, as the game has always kept it
  int16_t typeCount = 0;  // card types other than Land, counted once per type a card has
  listedCount = 0;

  for (int k = 1; k <= plan.entry[PLAN_DECK_SIZE]; ++k) {
    int c = FindCardByNumber(p == 0, static_cast<int16_t>(k));
    ++listedCount;
    if (pauses && listedCount % kPauseEvery == 0) ConReadKey();
    ConWrite(" No#");
    ConWriteInt(c, 2);
    ConWriteInt(k, 3);
    if (c == 0) {  // an empty position: only its number
      ConLineEnd();
      continue;
    }

    int type = FirstCardType(p, c);
    if (type < ATTR_LAND || type > ATTR_INSTANT) type = kNoCardType;
    ++tally[type];
    ConWrite("[");
    ConWriteInt(tally[type], 3);
    ConWrite("/");
    ConWriteInt(type == kNoCardType ? 0 : plan.entry[type], 3);
    ConWrite("]");

    // A card of two types counts its cost twice; lands add nothing to the count.
    for (int t = ATTR_LAND; t <= ATTR_INSTANT; ++t) {
      if (!HasAttribute(p, c, t)) continue;
      costTotal = static_cast<int16_t>(costTotal + record.stats[c].totalCost);
      if (t >= ATTR_CREATURE) ++typeCount;
    }
    WriteCardDescription(p, c);
    ConLineEnd();
  }

  if (typeCount == 0) typeCount = 1;
  ConWrite(" Total Mana cost =");
  ConWriteInt(costTotal, 3);
  ConWrite(" Average =");
  ConWriteInt(costTotal);
  ConWrite("/");
  ConWriteInt(typeCount);
  ConWrite("=");
  WriteAverage(costTotal, typeCount, 3);
  ConLineEnd();
}
