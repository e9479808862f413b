// The zone listing every card choice is made from, and the card description it shares with
// the deck listing.
//
// A loaded deck file may hold any byte in any field, so every number is widened to int before
// it is negated, divided or compared, and every attribute code is checked before it indexes.
#include "core/zone_listing.h"

#include "core/console.h"
#include "core/writers.h"
#include "core/game_state.h"

namespace {

constexpr int kPauseEvery = 15;      // the listing waits for a key before every 15th card
constexpr int kHeaderColumn = 35;    // "[" of the header line ends in this column
constexpr int kFooterColumn = 70;    // "[" of the footer line ends in this column
constexpr int kLandKindColumn = 15;  // " [" of each land kind ends in this column
constexpr int kNoCardType = 0;       // tally slot of a card with no card type (damaged file)

// Tap ability codes: above kTapManaBase the card makes mana, at it the ability does nothing.
constexpr int kTapManaBase = 10;

// The mana letters of colours 1..5; any other colour is colourless.
constexpr const char* kManaLetter[6] = {"C", "W", "U", "B", "R", "G"};
constexpr const char* kManaSymbol[6] = {":C", ":W", ":U", ":B", ":R", ":G"};

// The spell effects a sorcery or instant can show, in the order they are looked for: only the
// first one the card has is described.
constexpr int kSpellEffectOrder[] = {
    ATTR_DAMAGE,        ATTR_DRAW,    ATTR_DISCARD,   ATTR_POWER,
    ATTR_REGENERATE,    ATTR_DESTROY, ATTR_UNSUMMON,  ATTR_RAISE_DEAD,
    ATTR_COUNTER_SPELL, ATTR_PREVENT, ATTR_GAIN_LIFE, ATTR_LOSE_LIFE,
};

int Magnitude(int value) {
  return value < 0 ? -value : value;
}

// Colour 1..5 of a tap code's tens, 0 (colourless) for any other.
int TapColour(int tens) {
  int colour = Magnitude(tens);
  return (colour >= COLOUR_WHITE && colour <= COLOUR_GREEN) ? colour : 0;
}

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

// What a creature's tap does. Division truncates toward zero and the remainder keeps the sign
// of the code, as in C++, so -23 is two tens of blue and three of them.
void WriteCreatureTap(int p, int c) {
  const CardStats& stats = players[p].stats[c];
  const int8_t* cost = players[p].costs[c].mana;
  int code = stats.tapAbilityCode;
  int units = code % 10;
  int tens = code / 10;
  ConWrite(" Tap");
  if (code >= 1 && code < kTapManaBase) {
    if (Has(p, c, ATTR_DRAW_AND_DISCARD)) {
      ConWrite(": draw ");
      ConWriteInt(code);
      ConWrite(" and discard a card");
    }
    if (Has(p, c, ATTR_POWER)) {
      if (cost[MANA_GREEN] > 0) {
        ConWrite(": +");
        ConWriteInt(code);
        ConWrite("/+");
        ConWriteInt(code);
        ConWrite(" to creature");
      }
      if (cost[MANA_BLACK] > 0) {
        ConWrite(": -");
        ConWriteInt(code);
        ConWrite("/-");
        ConWriteInt(code);
        ConWrite(" to creature");
      }
    }
  } else if (code > kTapManaBase) {
    for (int i = 0; i < units; ++i) WriteManaSymbols(kManaSymbol[TapColour(tens)]);
  } else if (code <= 0) {
    // The mana the ability costs, then what it does.
    ConWrite(",");
    for (int i = 0; i < Magnitude(units); ++i) WriteManaSymbols(kManaLetter[TapColour(tens)]);
    ConWrite(":");
  }
  if (Has(p, c, ATTR_DAMAGE)) {
    ConWriteInt(Magnitude(units));
    ConWrite("[");
    ConWrite(AttributeName(ATTR_DAMAGE));
    ConWrite("] to player");
  }
  if (Has(p, c, ATTR_GAIN_LIFE_EFFECT) || Has(p, c, ATTR_LOSE_LIFE)) {
    int effect = Has(p, c, ATTR_GAIN_LIFE_EFFECT) ? ATTR_GAIN_LIFE_EFFECT : ATTR_LOSE_LIFE;
    ConWriteInt(Magnitude(units));
    ConWrite("[");
    ConWrite(AttributeName(effect));
    ConWrite("] to player");
  }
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
  if (stats.hasTapAbility == 1) {
    int code = stats.tapAbilityCode;
    ConWrite(" Tap");
    if (code > 0) ConWrite(":");
    if (code > kTapManaBase) {
      for (int i = 0; i < code % 10; ++i) WriteManaSymbols(kManaLetter[TapColour(code / 10)]);
    }
  }
  if (Has(p, c, ATTR_SHIELD)) WriteBracketedName(ATTR_SHIELD);
}

// The text of one spell effect; first and second are the card's two effect numbers.
void WriteSpellEffect(int effect, int first, int second) {
  switch (effect) {
    case ATTR_DAMAGE:
      if (first > 0) {
        ConWrite(" deal ");
        ConWriteInt(first, 2);
        ConWrite(" to player.");
      }
      if (second > 0) {
        ConWrite(" deal ");
        ConWriteInt(second, 2);
        ConWrite(" to target creature.");
      }
      if (first < 0 && second == 0) {
        ConWrite(" deal ");
        ConWriteInt(Magnitude(first), 2);
        ConWrite(" to all player and creature.");
      }
      break;
    case ATTR_DRAW:
      if (first > 0) {
        ConWrite(" draw ");
        ConWriteInt(first, 2);
        ConWrite(" card.");
      }
      break;
    case ATTR_DISCARD:
      if (first > 0) {
        ConWrite(" discard ");
        ConWriteInt(first, 2);
        ConWrite(" card.");
      }
      break;
    case ATTR_POWER:
      // Beyond 100 the spell works on all creatures; the remainder keeps the sign, so -104
      // shows -4.
      if (first > 0 && first < 100) {
        ConWrite(" get +");
        ConWriteInt(first);
        ConWrite("/+");
        ConWriteInt(second);
        ConWrite(".");
      }
      if (first > -100 && first < 0) {
        ConWrite(" get ");
        ConWriteInt(first);
        ConWrite("/");
        ConWriteInt(second);
        ConWrite(".");
      }
      if (first > 100) {
        ConWrite(" power up +");
        ConWriteInt(first % 100, 2);
        ConWrite("/+");
        ConWriteInt(first % 100, 2);
        ConWrite(" to your all creature.");
      }
      if (first < -100) {
        ConWrite(" power down ");
        ConWriteInt(first % 100, 2);
        ConWrite("/");
        ConWriteInt(first % 100, 2);
        ConWrite(" to all creature.");
      }
      break;
    case ATTR_DESTROY: {
      const char* what[5] = {" permanent.", " land.", " all creature.", " all land.", " creature."};
      const bool applies[5] = {(first > 0), (first < 0), (second > 0), (second < 0),
                               (first == 0 && second == 0)};
      for (int i = 0; i < 5; ++i) {
        if (!applies[i]) continue;
        ConWrite(" ");
        ConWrite(AttributeName(ATTR_DESTROY));
        ConWrite(what[i]);
      }
      break;
    }
    case ATTR_UNSUMMON:
      if (second == 0) {
        ConWrite(" ");
        ConWrite(AttributeName(ATTR_UNSUMMON));
        ConWrite(".");
      } else if (second < 0 && first == 0) {
        ConWrite(" ");
        ConWrite(AttributeName(ATTR_UNSUMMON));
        ConWrite(" all creature.");
      }
      break;
    case ATTR_REGENERATE:
    case ATTR_RAISE_DEAD:
    case ATTR_COUNTER_SPELL:
      ConWrite(" ");
      ConWrite(AttributeName(effect));
      ConWrite(".");
      break;
    case ATTR_PREVENT:
      ConWrite(" ");
      ConWrite(AttributeName(ATTR_PREVENT));
      ConWriteInt(second, 3);
      ConWrite(" damage.");
      break;
    case ATTR_GAIN_LIFE:
      ConWrite(" ");
      ConWrite(AttributeName(ATTR_GAIN_LIFE));
      ConWriteInt(first, 3);
      ConWrite(".");
      break;
    case ATTR_LOSE_LIFE:
      ConWrite(" you gain");
      ConWriteInt(first, 3);
      ConWrite(" life. and opponent ");
      ConWrite(AttributeName(ATTR_LOSE_LIFE));
      ConWriteInt(first, 3);
      ConWrite(" life.");
      break;
    default:
      break;
  }
}

void WriteSpellPart(int p, int c) {
  const CardStats& stats = players[p].stats[c];
  WriteCost(p, c);
  ConWrite(")");
  for (int effect : kSpellEffectOrder) {
    if (!Has(p, c, effect)) continue;
    WriteSpellEffect(effect, stats.power, stats.toughness);
    return;
  }
}

bool HasAnyAttribute(int p, int c) {
  for (int code = ATTR_LAND; code <= ATTR_SHIELD; ++code) {
    if (Has(p, c, code)) return true;
  }
  return false;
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

void ListZone(bool isPlayer0, int p, int zone, int filter) {
  const PlayerRecord& record = players[p];
  int tally[ATTR_INSTANT + 1] = {};
  listedCount = 0;

  ConWrite("[", kHeaderColumn);
  ConWrite(ZoneName(zone));
  ConWrite("]");
  if (filter != 0) {
    ConWrite("[");
    ConWrite(AttributeName(filter));
    ConWrite("]");
  }
  ConLineEnd();

  // A filter that is no card attribute matches no card.
  bool filterValid = filter >= ATTR_LAND && filter <= ATTR_SHIELD;
  int deckSize = DeckSize(p);
  for (int k = 1; k <= deckSize; ++k) {
    int c = FindCardByNumber(isPlayer0, static_cast<int16_t>(k));
    if (c == 0) continue;
    if (record.zone[c] != zone || !HasAnyAttribute(p, c)) continue;
    if (filter != 0 && !(filterValid && Has(p, c, filter))) continue;

    ++listedCount;
    if (listedCount % kPauseEvery == 0) {
      int key = ConReadKey();
      if (key == 'Y' || key == 'y') Shutdown(1);
    }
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
  }

  ConWrite("[", kFooterColumn);
  ConWriteInt(listedCount);
  ConWrite("]");
  ConLineEnd();
}
