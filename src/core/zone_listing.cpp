// The zone listing every card choice is made from, and the card description it shares with
// the deck listing.
//
// A loaded deck file may hold any byte in any field, so every number is widened to int before
// it is negated, divided or compared, and every attribute code is checked before it indexes.
#include "core/zone_listing.h"

#include <cassert>
#include <cstring>

#include "core/console.h"
#include "core/effect_texts.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/seats.h"
#include "core/writers.h"

namespace {

constexpr int kPauseEvery = 15;      // the listing waits for a key before every 15th card
constexpr int kHeaderColumn = 35;    // "[" of the header line ends in this column
constexpr int kFooterColumn = 70;    // "[" of the footer line ends in this column
constexpr int kLandKindColumn = 15;  // " [" of each land kind ends in this column
constexpr int kNoCardType = 0;       // tally slot of a card with no card type (damaged file)
// A hidden card's line: blanks as wide as the header's "[", so a line's length tells nothing of
// the card it stands for.
constexpr int kHiddenLineWidth = kHeaderColumn;
constexpr int kHiddenNumberWidth = 3;  // blanks for a drawn card's number: the widest, 127

bool Has(int p, int c, int code) {
  return HasAttribute(p, c, code);
}

// " Cost(", the total cost in 2 columns, "-" and the coloured cost.
void WriteCost(int p, int c) {
  ConWrite(" Cost(");
  ConWriteInt(players[p].stats[c].totalCost, 2);
  ConWrite("-");
  WriteManaCost(players[p].costs[c].mana);
}

// "[", the name of code, "]".
void WriteBracketedName(int code) {
  ConWrite("[");
  ConWrite(AttributeName(code));
  ConWrite("]");
}

void WriteCreaturePart(int p, int c) {
  const CardStats& stats = players[p].stats[c];
  WriteCost(p, c);
  ConWrite(") P/T(");
  ConWriteInt(stats.power, 2);
  ConWrite("/");
  ConWriteInt(stats.toughness, 2);
  ConWrite(") ");
  for (int code = ATTR_GAIN_LIFE; code <= ATTR_AS_INSTANT; ++code) {
    if (code >= ATTR_COLORLESS && code <= ATTR_FOREST) continue;
    if (Has(p, c, code)) WriteBracketedName(code);
  }
  if (stats.hasTapAbility == 1) WriteCreatureTap(p, c);
  if (Has(p, c, ATTR_SHIELD)) WriteBracketedName(ATTR_SHIELD);
}

void WriteArtifactPart(int p, int c) {
  const CardStats& stats = players[p].stats[c];
  if (!Has(p, c, ATTR_CREATURE)) {
    WriteCost(p, c);
    ConWrite(")");
  }
  if (stats.hasTapAbility == 1) WriteArtifactTap(p, c);
  if (Has(p, c, ATTR_SHIELD)) WriteBracketedName(ATTR_SHIELD);
}

void WriteSpellPart(int p, int c) {
  WriteCost(p, c);
  ConWrite(")");
  WriteSpellEffect(p, c);
}

// Any of the attribute bytes 1..38 set, read a word at a time with no branch on each: only a
// damaged deck file holds a card with none.
bool HasAnyAttribute(int p, int c) {
  const uint8_t* attr = players[p].cards[c].attr;
  static_assert(ATTR_LAND == 1 && ATTR_SHIELD == kAttributeSlots - 1, "attributes 1..38");
  uint64_t any = 0;
  for (int first = ATTR_LAND; first + 8 <= kAttributeSlots; first += 8) {
    uint64_t word;
    std::memcpy(&word, attr + first, sizeof word);
    any |= word;
  }
  uint64_t last;  // bytes 31..38, some already read
  std::memcpy(&last, attr + kAttributeSlots - 8, sizeof last);
  return (any | last) != 0;
}

// Number of this card within its type in the listing: the type's tally after counting it.
// A card of no card type is counted on its own tally.
int CountInType(int tally[ATTR_INSTANT + 1], int p, int c) {
  int type = FirstCardType(p, c);
  if (type < ATTR_LAND || type > ATTR_INSTANT) type = kNoCardType;
  return ++tally[type];
}

// The play state after the description: tapped or not, the target, current power and
// toughness of a creature.
void WritePlayState(int p, int c) {
  const PlayerRecord& record = players[p];
  uint8_t zone = record.zone[c];
  if (InPlay(zone)) {
    if (record.tapped[c] == 1) ConWrite("  [Tap]");
    if (record.tapped[c] == 0) ConWrite("  [Untap]");
  }
  if (InPlay(zone) || zone == ZONE_STACK) {
    ConWrite(" target=[");
    ConWriteInt(record.stats[c].target);
    ConWrite("]");
    if (Has(p, c, ATTR_CREATURE)) {
      ConWrite(" P/T(");
      ConWriteInt(record.stats[c].curPower);
      ConWrite("/");
      ConWriteInt(record.stats[c].curToughness);
      ConWrite(")");
    }
  }
}

}  // namespace

void WriteCardDescription(int p, int c) {
  for (int type = ATTR_LAND; type <= ATTR_INSTANT; ++type) {
    if (!Has(p, c, type)) continue;
    WriteKindName(type);
    ConWrite(" ");
  }
  if (Has(p, c, ATTR_LAND)) {
    for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind) {
      if (!Has(p, c, kind)) continue;
      ConWrite(" [", kLandKindColumn);
      WriteKindName(kind);
      ConWrite("]");
    }
  }
  if (Has(p, c, ATTR_CREATURE)) WriteCreaturePart(p, c);
  if (Has(p, c, ATTR_ARTIFACT)) WriteArtifactPart(p, c);
  if (Has(p, c, ATTR_SORCERY) || Has(p, c, ATTR_INSTANT)) WriteSpellPart(p, c);
}

void WriteDrawnNumber(int p, long number, int width) {
  uint8_t written = ConScreensWritten();
  uint8_t blind = static_cast<uint8_t>(written & ~ScreensSeeing(p));
  if (blind == 0) {
    ConWriteInt(number, width);
    return;
  }
  uint8_t saved = ConWriteTo(blind);
  ConWrite("", width > kHiddenNumberWidth ? width : kHiddenNumberWidth);
  ConWriteTo(static_cast<uint8_t>(written & ~blind));
  ConWriteInt(number, width);
  ConWriteTo(saved);
}

namespace {

// The count and the pauses of a muted listing of count cards. Neither depends on the order the
// cards are met in, and nothing changes between the pauses (every kPauseEvery cards), so they
// are made once the cards are counted.
void CountMutedListing(int count) {
  listedCount = 0;
  if (count < kPauseEvery) {
    listedCount = static_cast<uint8_t>(count);
    return;
  }
  for (int k = 0; k < count; ++k) {
    ++listedCount;
    if (listedCount % kPauseEvery == 0) {
      AskPause(QUESTION_LISTING_PAUSE);
      int key = ConReadKey();
      if (key == 'Y' || key == 'y') Shutdown(1);
    }
  }
}

}  // namespace

void ListZones(bool isPlayer0, int p, int firstZone, int lastZone) {
  if (!ConMuted()) {
    for (int zone = firstZone; zone <= lastZone; ++zone) ListZone(isPlayer0, p, zone, 0);
    return;
  }
  // Muted, the listings are their counts and pauses: the cards found in the hand and in play
  // are taken once and counted by their zone, each other zone's alone, and then each zone's
  // listing is counted in turn.
  int size = DeckSize(p);
  int counts[kLastZone + 1] = {};
  auto count = [&](const CardSet& cards) {
    ForEachCardIn(cards,
                  [&](int c) { counts[players[p].zone[c]] += HasAnyAttribute(p, c) ? 1 : 0; });
  };
  if (firstZone <= ZONE_BLOCK && lastZone >= ZONE_HAND) {
    CardSet hand, inPlay;
    FoundHandAndPlay(isPlayer0, size, p, hand, inPlay);
    if (firstZone <= ZONE_HAND) count(hand);
    count(inPlay);  // Play, Attack and Block: those outside the range are never read
  }
  for (int zone = firstZone; zone <= lastZone; ++zone) {
    if (zone < ZONE_HAND || zone > ZONE_BLOCK)
      count(FoundCardsInZone(isPlayer0, size, p, static_cast<uint8_t>(zone)));
  }
  for (int zone = firstZone; zone <= lastZone; ++zone) {
#ifdef VELLUMAR_CHECKED
    int alone = 0;
    CardSet inZone = FoundCardsInZone(isPlayer0, size, p, static_cast<uint8_t>(zone));
    ForEachCardIn(inZone, [&](int c) { alone += HasAnyAttribute(p, c) ? 1 : 0; });
    assert(alone == counts[zone]);
#endif
    CountMutedListing(counts[zone]);
  }
}

namespace {

bool forcedBlind;  // the hand listed now is hidden on every screen

// "[", the zone's name and the filter's, "]", right-aligned to the header's column.
void WriteListingHeader(int zone, int filter) {
  ConWrite("[", kHeaderColumn);
  ConWrite(ZoneName(zone));
  ConWrite("]");
  if (filter != 0) {
    ConWrite("[");
    ConWrite(AttributeName(filter));
    ConWrite("]");
  }
  ConLineEnd();
}

void WriteListingFooter(int count) {
  ConWrite("[", kFooterColumn);
  ConWriteInt(count);
  ConWrite("]");
  ConLineEnd();
}

// The hand of p as a screen that may not see it shows it: a blank line for every card in it.
void WriteBlindHand(bool isPlayer0, int p, int filter) {
  WriteListingHeader(ZONE_HAND, filter);
  int count = 0;
  ForEachCardByNumber(isPlayer0, p, [&](int, int c) {
    if (players[p].zone[c] != ZONE_HAND || !HasAnyAttribute(p, c)) return;
    ++count;
    ConWrite("", kHiddenLineWidth);
    ConLineEnd();
  });
  WriteListingFooter(count);
}

}  // namespace

void ListHiddenHand(bool isPlayer0, int p) {
  forcedBlind = true;
  ListZone(isPlayer0, p, ZONE_HAND, 0);
  forcedBlind = false;
}

void ListZone(bool isPlayer0, int p, int zone, int filter) {
  const PlayerRecord& record = players[p];
  int tally[ATTR_INSTANT + 1] = {};
  listedCount = 0;

  // A filter that is no card attribute matches no card.
  bool filterValid = filter >= ATTR_LAND && filter <= ATTR_SHIELD;
  auto listed = [&](int c) {
    if (record.zone[c] != zone || !HasAnyAttribute(p, c)) return false;
    return filter == 0 || (filterValid && Has(p, c, filter));
  };
  auto countAndPause = [&] {
    ++listedCount;
    if (listedCount % kPauseEvery == 0) {
      AskPause(QUESTION_LISTING_PAUSE);
      int key = ConReadKey();
      if (key == 'Y' || key == 'y') Shutdown(1);
    }
  };
  if (ConMuted()) {
    // Nothing is written, so only the count and the pauses are left: only the cards found in
    // the zone are looked at.
    CardSet inZone = FoundCardsInZone(isPlayer0, DeckSize(p), p, static_cast<uint8_t>(zone));
    int count = 0;
    ForEachCardIn(inZone, [&](int c) { count += listed(c) ? 1 : 0; });
    CountMutedListing(count);
    return;
  }

  // The screens that may not see this hand get it first, whole; the listing with its pauses
  // goes on the others.
  uint8_t written = ConScreensWritten();
  uint8_t blind = 0;
  if (zone == ZONE_HAND)
    blind = forcedBlind ? written : static_cast<uint8_t>(written & ~ScreensSeeing(p));
  uint8_t saved = ConScreensWritten();
  if (blind != 0) {
    saved = ConWriteTo(blind);
    WriteBlindHand(isPlayer0, p, filter);
    ConWriteTo(static_cast<uint8_t>(written & ~blind));
  }

  WriteListingHeader(zone, filter);
  ForEachCardByNumber(isPlayer0, p, [&](int k, int c) {
    if (!listed(c)) return;
    countAndPause();
    if (record.zone[c] == ZONE_HAND && record.stats[c].totalCost > record.manaTotal) {
      ConWrite("N/A");
    }
    if (InPlay(record.zone[c]) && record.tapped[c] == 1) ConWrite("-");
    ConWriteInt(k, 3);
    ConWrite(" [");
    ConWriteInt(CountInType(tally, p, c), 3);
    ConWrite("]");
    WriteCardDescription(p, c);
    WritePlayState(p, c);
    ConLineEnd();
  });
  WriteListingFooter(listedCount);
  if (blind != 0) ConWriteTo(saved);
}
