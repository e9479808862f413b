// The effect texts as data: for each effect code, the texts the listing may write, each with
// the amounts it needs and the widths they are written in.
//
// A loaded deck file may hold any byte in any field, so every amount is widened to int before
// it is negated, divided or compared. Division truncates toward zero and the remainder keeps
// the sign of the dividend, as in C++: a power of -104 shows -4, a tap code of -23 is two tens
// of blue and three of them.
#include "core/effect_texts.h"

#include "core/card_codes.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/writers.h"

namespace {

// The number a piece of text is followed by. p1 and p2 are the card's two effect numbers (its
// power and toughness bytes), a its tap ability code.
enum Amount : uint8_t {
  AMOUNT_NONE,
  AMOUNT_NAME,            // not a number: the name of the row's effect code
  AMOUNT_FIRST,           // p1
  AMOUNT_SECOND,          // p2
  AMOUNT_FIRST_SIZE,      // |p1|
  AMOUNT_FIRST_REST,      // p1 mod 100, with the sign of p1
  AMOUNT_TAP_CODE,        // a
  AMOUNT_TAP_UNITS_SIZE,  // |a mod 10|
};

// When a row is written, beyond the card having the row's effect code.
enum Condition : uint8_t {
  WHEN_ALWAYS,
  WHEN_FIRST_ABOVE_0,
  WHEN_FIRST_BELOW_0,
  WHEN_SECOND_ABOVE_0,
  WHEN_SECOND_BELOW_0,
  WHEN_SECOND_0,
  WHEN_BOTH_0,
  WHEN_FIRST_BELOW_0_SECOND_0,
  WHEN_SECOND_BELOW_0_FIRST_0,
  WHEN_FIRST_1_TO_99,
  WHEN_FIRST_MINUS_99_TO_MINUS_1,
  WHEN_FIRST_ABOVE_100,
  WHEN_FIRST_BELOW_MINUS_100,
  WHEN_FREE_TAP,             // a in 1..9
  WHEN_FREE_TAP_GREEN_COST,  // a in 1..9 and the card's cost holds green
  WHEN_FREE_TAP_BLACK_COST,  // a in 1..9 and the card's cost holds black
  WHEN_NO_GAIN_LIFE_EFFECT,  // the card lacks the gain-life effect kind (30)
};

// A text and the amount written after it, right-aligned in width columns (0: no padding).
struct Piece {
  const char* text = nullptr;
  Amount amount = AMOUNT_NONE;
  int8_t width = 0;
};

constexpr int kPiecesPerRow = 4;

struct EffectTextRow {
  int8_t effect;  // the attribute code the card must have
  Condition when;
  Piece pieces[kPiecesPerRow];  // unused pieces are {nullptr}
};

// The texts of sorceries and instants. The effects are looked for in the order of this table,
// and only the first one the card has is described, with every one of its rows that applies.
// The texts are the game's own wording ("to your all creature.", "card.", "you gain").
constexpr EffectTextRow kSpellTexts[] = {
    {ATTR_DAMAGE, WHEN_FIRST_ABOVE_0, {{" deal ", AMOUNT_FIRST, 2}, {" to player."}}},
    {ATTR_DAMAGE, WHEN_SECOND_ABOVE_0, {{" deal ", AMOUNT_SECOND, 2}, {" to target creature."}}},
    {ATTR_DAMAGE,
     WHEN_FIRST_BELOW_0_SECOND_0,
     {{" deal ", AMOUNT_FIRST_SIZE, 2}, {" to all player and creature."}}},
    {ATTR_DRAW, WHEN_FIRST_ABOVE_0, {{" draw ", AMOUNT_FIRST, 2}, {" card."}}},
    {ATTR_DISCARD, WHEN_FIRST_ABOVE_0, {{" discard ", AMOUNT_FIRST, 2}, {" card."}}},
    {ATTR_POWER,
     WHEN_FIRST_1_TO_99,
     {{" get +", AMOUNT_FIRST, 0}, {"/+", AMOUNT_SECOND, 0}, {"."}}},
    {ATTR_POWER,
     WHEN_FIRST_MINUS_99_TO_MINUS_1,
     {{" get ", AMOUNT_FIRST, 0}, {"/", AMOUNT_SECOND, 0}, {"."}}},
    {ATTR_POWER,
     WHEN_FIRST_ABOVE_100,
     {{" power up +", AMOUNT_FIRST_REST, 2},
      {"/+", AMOUNT_FIRST_REST, 2},
      {" to your all creature."}}},
    {ATTR_POWER,
     WHEN_FIRST_BELOW_MINUS_100,
     {{" power down ", AMOUNT_FIRST_REST, 2}, {"/", AMOUNT_FIRST_REST, 2}, {" to all creature."}}},
    {ATTR_REGENERATE, WHEN_ALWAYS, {{" ", AMOUNT_NAME}, {"."}}},
    {ATTR_DESTROY, WHEN_FIRST_ABOVE_0, {{" ", AMOUNT_NAME}, {" permanent."}}},
    {ATTR_DESTROY, WHEN_FIRST_BELOW_0, {{" ", AMOUNT_NAME}, {" land."}}},
    {ATTR_DESTROY, WHEN_SECOND_ABOVE_0, {{" ", AMOUNT_NAME}, {" all creature."}}},
    {ATTR_DESTROY, WHEN_SECOND_BELOW_0, {{" ", AMOUNT_NAME}, {" all land."}}},
    {ATTR_DESTROY, WHEN_BOTH_0, {{" ", AMOUNT_NAME}, {" creature."}}},
    {ATTR_UNSUMMON, WHEN_SECOND_0, {{" ", AMOUNT_NAME}, {"."}}},
    {ATTR_UNSUMMON, WHEN_SECOND_BELOW_0_FIRST_0, {{" ", AMOUNT_NAME}, {" all creature."}}},
    {ATTR_RAISE_DEAD, WHEN_ALWAYS, {{" ", AMOUNT_NAME}, {"."}}},
    {ATTR_COUNTER_SPELL, WHEN_ALWAYS, {{" ", AMOUNT_NAME}, {"."}}},
    {ATTR_PREVENT, WHEN_ALWAYS, {{" ", AMOUNT_NAME}, {"", AMOUNT_SECOND, 3}, {" damage."}}},
    {ATTR_GAIN_LIFE, WHEN_ALWAYS, {{" ", AMOUNT_NAME}, {"", AMOUNT_FIRST, 3}, {"."}}},
    {ATTR_LOSE_LIFE,
     WHEN_ALWAYS,
     {{" you gain", AMOUNT_FIRST, 3},
      {" life. and opponent ", AMOUNT_NAME},
      {"", AMOUNT_FIRST, 3},
      {" life."}}},
};

// What a creature's tap does, after the mana it makes or costs; every row that applies is
// written, in this order. Gain life and lose life exclude each other, gain life first.
constexpr EffectTextRow kCreatureTapTexts[] = {
    {ATTR_DRAW_AND_DISCARD,
     WHEN_FREE_TAP,
     {{": draw ", AMOUNT_TAP_CODE, 0}, {" and discard a card"}}},
    {ATTR_POWER,
     WHEN_FREE_TAP_GREEN_COST,
     {{": +", AMOUNT_TAP_CODE, 0}, {"/+", AMOUNT_TAP_CODE, 0}, {" to creature"}}},
    {ATTR_POWER,
     WHEN_FREE_TAP_BLACK_COST,
     {{": -", AMOUNT_TAP_CODE, 0}, {"/-", AMOUNT_TAP_CODE, 0}, {" to creature"}}},
    {ATTR_DAMAGE,
     WHEN_ALWAYS,
     {{"", AMOUNT_TAP_UNITS_SIZE, 0}, {"[", AMOUNT_NAME}, {"] to player"}}},
    {ATTR_GAIN_LIFE_EFFECT,
     WHEN_ALWAYS,
     {{"", AMOUNT_TAP_UNITS_SIZE, 0}, {"[", AMOUNT_NAME}, {"] to player"}}},
    {ATTR_LOSE_LIFE,
     WHEN_NO_GAIN_LIFE_EFFECT,
     {{"", AMOUNT_TAP_UNITS_SIZE, 0}, {"[", AMOUNT_NAME}, {"] to player"}}},
};

int Magnitude(int value) {
  return value < 0 ? -value : value;
}

bool Applies(Condition when, int p, int c) {
  const CardStats& stats = players[p].stats[c];
  const int8_t* cost = players[p].costs[c].mana;
  int first = stats.power;
  int second = stats.toughness;
  int tap = stats.tapAbilityCode;
  bool freeTap = DecodeTapCode(tap).skill == TAP_FREE;
  switch (when) {
    case WHEN_ALWAYS:
      return true;
    case WHEN_FIRST_ABOVE_0:
      return first > 0;
    case WHEN_FIRST_BELOW_0:
      return first < 0;
    case WHEN_SECOND_ABOVE_0:
      return second > 0;
    case WHEN_SECOND_BELOW_0:
      return second < 0;
    case WHEN_SECOND_0:
      return second == 0;
    case WHEN_BOTH_0:
      return first == 0 && second == 0;
    case WHEN_FIRST_BELOW_0_SECOND_0:
      return first < 0 && second == 0;
    case WHEN_SECOND_BELOW_0_FIRST_0:
      return second < 0 && first == 0;
    case WHEN_FIRST_1_TO_99:
      return first > 0 && first < kAllCreatures;
    case WHEN_FIRST_MINUS_99_TO_MINUS_1:
      return first > -kAllCreatures && first < 0;
    case WHEN_FIRST_ABOVE_100:
      return first > kAllCreatures;
    case WHEN_FIRST_BELOW_MINUS_100:
      return first < -kAllCreatures;
    case WHEN_FREE_TAP:
      return freeTap;
    case WHEN_FREE_TAP_GREEN_COST:
      return freeTap && cost[MANA_GREEN] > 0;
    case WHEN_FREE_TAP_BLACK_COST:
      return freeTap && cost[MANA_BLACK] > 0;
    case WHEN_NO_GAIN_LIFE_EFFECT:
      return !HasAttribute(p, c, ATTR_GAIN_LIFE_EFFECT);
  }
  return false;
}

void WriteAmount(Amount amount, int width, int effect, int p, int c) {
  const CardStats& stats = players[p].stats[c];
  int tap = stats.tapAbilityCode;
  switch (amount) {
    case AMOUNT_NONE:
      return;
    case AMOUNT_NAME:
      ConWrite(AttributeName(effect));
      return;
    case AMOUNT_FIRST:
      ConWriteInt(stats.power, width);
      return;
    case AMOUNT_SECOND:
      ConWriteInt(stats.toughness, width);
      return;
    case AMOUNT_FIRST_SIZE:
      ConWriteInt(Magnitude(stats.power), width);
      return;
    case AMOUNT_FIRST_REST:
      ConWriteInt(stats.power % kAllCreatures, width);
      return;
    case AMOUNT_TAP_CODE:
      ConWriteInt(tap, width);
      return;
    case AMOUNT_TAP_UNITS_SIZE:
      ConWriteInt(TapUnits(tap), width);
      return;
  }
}

void WriteRow(const EffectTextRow& row, int p, int c) {
  for (const Piece& piece : row.pieces) {
    if (piece.text == nullptr) return;
    ConWrite(piece.text);
    WriteAmount(piece.amount, piece.width, row.effect, p, c);
  }
}

// count mana symbols of kind, each its letter after an optional ":", in the mana colours.
void WriteTapMana(int count, int kind, bool withColon) {
  char symbol[3] = {':', ManaLetter(kind), '\0'};
  for (int i = 0; i < count; ++i) WriteManaSymbols(withColon ? symbol : symbol + 1);
}

}  // namespace

void WriteSpellEffect(int p, int c) {
  int described = 0;  // the effect code chosen, once a row of it was met that the card has
  for (const EffectTextRow& row : kSpellTexts) {
    if (described != 0 && row.effect != described) return;
    if (!HasAttribute(p, c, row.effect)) continue;
    described = row.effect;
    if (Applies(row.when, p, c)) WriteRow(row, p, c);
  }
}

void WriteCreatureTap(int p, int c) {
  int code = players[p].stats[c].tapAbilityCode;
  ConWrite(" Tap");
  TapCode tap = DecodeTapCode(code);
  if (tap.skill == TAP_MANA) {
    WriteTapMana(tap.amount, tap.kind, true);  // the mana it makes
  } else if (tap.skill == TAP_PAID) {
    // The mana the ability costs, then what it does.
    ConWrite(",");
    WriteTapMana(tap.amount, tap.kind, false);
    ConWrite(":");
  }
  for (const EffectTextRow& row : kCreatureTapTexts) {
    if (HasAttribute(p, c, row.effect) && Applies(row.when, p, c)) WriteRow(row, p, c);
  }
}

void WriteArtifactTap(int p, int c) {
  int code = players[p].stats[c].tapAbilityCode;
  ConWrite(" Tap");
  if (code > 0) ConWrite(":");
  TapCode tap = DecodeTapCode(code);
  if (tap.skill == TAP_MANA) WriteTapMana(tap.amount, tap.kind, false);
}
