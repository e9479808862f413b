// The recipes of sorceries and instants: five to seven per colour, one drawn with equal
// chance. A recipe fixes the effect, its two numbers, the cost and sometimes the card type.
#include "core/random.h"
#include "deck/generation.h"

namespace {

// What a number of a recipe is made from.
enum Term : uint8_t {
  TERM_NONE,               // 0: the number is base alone
  TERM_DRAW,               // R(spread)
  TERM_POWER,              // the spell's power
  TERM_TOUGHNESS,          // the spell's toughness
  TERM_ABS_POWER,          // |power|
  TERM_POWER_DIV_3,        // power div 3
  TERM_POWER_MOD_3,        // power mod 3
  TERM_ABS_POWER_MOD_100,  // |power mod 100|: the size of an all-creatures power change
  TERM_GROWTH,             // power div 2, +1 above 4, -1 for an instant (step 3 gives it back)
};

// A number of a recipe: base + scale * term.
struct RecipeNumber {
  Term term;
  int8_t base;
  int8_t scale;
  int8_t spread;  // the k of R(k), for TERM_DRAW
};

constexpr RecipeNumber Fixed(int value) {
  return {TERM_NONE, static_cast<int8_t>(value), 0, 0};
}
constexpr RecipeNumber Drawn(int base, int scale, int spread) {
  return {TERM_DRAW, static_cast<int8_t>(base), static_cast<int8_t>(scale),
          static_cast<int8_t>(spread)};
}
constexpr RecipeNumber From(Term term, int base = 0, int scale = 1) {
  return {term, static_cast<int8_t>(base), static_cast<int8_t>(scale), 0};
}

enum TypeRule : uint8_t {
  AS_DRAWN,      // sorcery or instant, as the card type was drawn
  MAKE_INSTANT,  // always an instant
  MAKE_SORCERY,  // always a sorcery
};

// One recipe. The generic amount is always totalCost minus the coloured amount.
struct SpellRecipe {
  uint8_t effect;  // effect attribute
  TypeRule type;
  RecipeNumber power;
  RecipeNumber toughness;
  RecipeNumber totalCost;
  int8_t coloured;  // mana of the spell's colour
};

constexpr SpellRecipe kWhiteRecipes[] = {
    {ATTR_POWER, AS_DRAWN, Drawn(1, 1, 2), From(TERM_POWER, 2), From(TERM_POWER), 1},
    {ATTR_DESTROY, AS_DRAWN, Fixed(0), Fixed(0), Fixed(2), 1},  // a creature
    {ATTR_PREVENT, AS_DRAWN, Fixed(0), Drawn(3, 1, 3), From(TERM_TOUGHNESS, -2), 1},
    {ATTR_GAIN_LIFE, AS_DRAWN, Drawn(3, 3, 2), Fixed(0), From(TERM_POWER_DIV_3), 1},
    {ATTR_DESTROY, AS_DRAWN, Fixed(0), Fixed(1), Fixed(5), 2},  // all creatures
};

constexpr SpellRecipe kBlueRecipes[] = {
    {ATTR_DRAW, AS_DRAWN, Drawn(2, 1, 3), Fixed(0), From(TERM_POWER, 1), 1},
    {ATTR_UNSUMMON, AS_DRAWN, Fixed(0), Fixed(0), Fixed(1), 1},  // one creature
    {ATTR_COUNTER_SPELL, MAKE_INSTANT, Fixed(0), Fixed(0), Drawn(1, 1, 2), 2},
    {ATTR_UNSUMMON, AS_DRAWN, Fixed(0), Fixed(-1), Fixed(4), 2},  // all creatures
};

constexpr SpellRecipe kBlackRecipes[] = {
    {ATTR_POWER, AS_DRAWN, Drawn(-1, -1, 2), From(TERM_POWER), From(TERM_ABS_POWER, 1), 1},
    {ATTR_DISCARD, MAKE_SORCERY, Drawn(1, 1, 3), Fixed(0), From(TERM_POWER, 0, 2), 1},
    {ATTR_DESTROY, AS_DRAWN, Fixed(0), Fixed(0), Fixed(2), 1},  // a creature
    {ATTR_RAISE_DEAD, MAKE_SORCERY, Fixed(0), Fixed(0), Fixed(1), 1},
    {ATTR_LOSE_LIFE, AS_DRAWN, Drawn(2, 1, 3), Fixed(0), From(TERM_POWER, 1), 2},
    {ATTR_POWER, AS_DRAWN, Drawn(-104, -1, 3), From(TERM_POWER),  // all creatures
     From(TERM_ABS_POWER_MOD_100, 2), 2},
    {ATTR_DESTROY, MAKE_SORCERY, Fixed(-1), Fixed(0), Fixed(3), 2},  // a land
};

constexpr SpellRecipe kRedRecipes[] = {
    {ATTR_DAMAGE, AS_DRAWN, Drawn(2, 1, 2), Fixed(0), From(TERM_POWER, 1), 1},       // a player
    {ATTR_DAMAGE, AS_DRAWN, Fixed(0), Drawn(2, 1, 2), From(TERM_TOUGHNESS, -1), 1},  // a creature
    {ATTR_DAMAGE, AS_DRAWN, Drawn(1, 1, 2), From(TERM_POWER), From(TERM_POWER), 1},  // both
    {ATTR_POWER, AS_DRAWN, Drawn(3, 1, 4), From(TERM_POWER_MOD_3), From(TERM_POWER, -2), 1},
    {ATTR_DAMAGE, AS_DRAWN, Drawn(-1, -1, 7), Fixed(0), From(TERM_ABS_POWER, 1), 1},  // all
    {ATTR_DESTROY, MAKE_SORCERY, Fixed(-1), Fixed(0), Fixed(3), 1},                   // a land
    {ATTR_DESTROY, MAKE_SORCERY, Fixed(0), Fixed(-1), Fixed(8), 2},                   // all lands
};

constexpr SpellRecipe kGreenRecipes[] = {
    {ATTR_POWER, AS_DRAWN, Drawn(3, 1, 5), From(TERM_POWER), From(TERM_GROWTH), 1},
    {ATTR_REGENERATE, MAKE_INSTANT, Fixed(0), Fixed(0), Fixed(0), 1},
    {ATTR_DESTROY, AS_DRAWN, Fixed(1), Fixed(0), Fixed(6), 2},  // a permanent
    {ATTR_GAIN_LIFE, AS_DRAWN, Drawn(3, 3, 2), Fixed(0), From(TERM_POWER_DIV_3, 1), 1},
    {ATTR_POWER, AS_DRAWN, Drawn(104, 1, 4), From(TERM_POWER),  // all own creatures
     From(TERM_ABS_POWER_MOD_100, 2), 2},
};

struct ColourRecipes {
  const SpellRecipe* recipes;
  int count;
};

template <int N>
constexpr ColourRecipes Book(const SpellRecipe (&recipes)[N]) {
  return {recipes, N};
}

constexpr ColourRecipes kRecipeBooks[COLOUR_GREEN + 1] = {
    {nullptr, 0},        Book(kWhiteRecipes), Book(kBlueRecipes),
    Book(kBlackRecipes), Book(kRedRecipes),   Book(kGreenRecipes),
};

// Integer division and remainder truncate toward zero, so -104 mod 100 is -4.
int TermValue(const RecipeNumber& number, int power, int toughness, bool instant) {
  switch (number.term) {
    case TERM_NONE:
      return 0;
    case TERM_DRAW:
      return Random(number.spread);
    case TERM_POWER:
      return power;
    case TERM_TOUGHNESS:
      return toughness;
    case TERM_ABS_POWER:
      return power < 0 ? -power : power;
    case TERM_POWER_DIV_3:
      return power / 3;
    case TERM_POWER_MOD_3:
      return power % 3;
    case TERM_ABS_POWER_MOD_100:
      return power % 100 < 0 ? -(power % 100) : power % 100;
    case TERM_GROWTH:
      return power / 2 + (power > 4 ? 1 : 0) - (instant ? 1 : 0);
  }
  return 0;
}

int Evaluate(const RecipeNumber& number, int power, int toughness, bool instant) {
  return number.base + number.scale * TermValue(number, power, toughness, instant);
}

}  // namespace

void ApplySpellRecipe(GenerationRun& run, int p, int c) {
  int colour = NextColour(run, run.spellCounter);
  const ColourRecipes& book = kRecipeBooks[colour];
  const SpellRecipe& recipe = book.recipes[Random(book.count)];
  CardStats& stats = players[p].stats[c];
  CardCost& cost = players[p].costs[c];

  SetAttribute(p, c, recipe.effect);
  if (recipe.type == MAKE_INSTANT) {
    SetAttribute(p, c, ATTR_INSTANT);
    ClearAttribute(p, c, ATTR_SORCERY);
  } else if (recipe.type == MAKE_SORCERY) {
    SetAttribute(p, c, ATTR_SORCERY);
    ClearAttribute(p, c, ATTR_INSTANT);
  }
  bool instant = HasAttribute(p, c, ATTR_INSTANT);

  int power = Evaluate(recipe.power, 0, 0, instant);
  int toughness = Evaluate(recipe.toughness, power, 0, instant);
  int total = Evaluate(recipe.totalCost, power, toughness, instant);
  stats.power = static_cast<int8_t>(power);
  stats.toughness = static_cast<int8_t>(toughness);
  stats.totalCost = static_cast<int8_t>(total);
  cost.mana[MANA_GENERIC] = static_cast<int8_t>(total - recipe.coloured);
  cost.mana[colour] = recipe.coloured;

  // Every instant costs one generic mana more.
  if (instant) {
    ++stats.totalCost;
    ++cost.mana[MANA_GENERIC];
  }
}
