// The deck listing a player judges a new or loaded deck by: one line per card in library
// order, the tallies per card type against the plan, and the deck's mana cost summary.
#include "core/bounded_text.h"
#include "core/console.h"
#include "core/decimal.h"
#include "core/game_state.h"
#include "core/question.h"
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
  BoundedText line = StartText(text, static_cast<int>(sizeof text));
  if (total < 0 && hundredths > 0) Put(line, "-");
  PutInt(line, hundredths / 100);
  char decimals[4] = {'.', static_cast<char>('0' + hundredths % 100 / 10),
                      static_cast<char>('0' + hundredths % 10), '\0'};
  Put(line, decimals);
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

  if (ConMuted()) {
    // Nothing is written, so only the count of lines and the pauses are left.
    for (int k = 1; k <= plan.entry[PLAN_DECK_SIZE]; ++k) {
      ++listedCount;
      if (pauses && listedCount % kPauseEvery == 0) {
        AskPause(QUESTION_DECK_PAUSE);
        ConReadKey();
      }
    }
    return;
  }

  // Every position 1..deckSize gets its line, one that holds no card too, so this walk is
  // written out rather than through ForEachCardByNumber, which skips such positions.
  for (int k = 1; k <= plan.entry[PLAN_DECK_SIZE]; ++k) {
    int c = FindCardByNumber(p == 0, static_cast<int16_t>(k));
    ++listedCount;
    if (pauses && listedCount % kPauseEvery == 0) {
      AskPause(QUESTION_DECK_PAUSE);
      ConReadKey();
    }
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
