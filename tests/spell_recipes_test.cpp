// The spell recipes: thousands of seeded sorceries and instants held against the recipe
// tables of the five colours, with the instant's extra generic mana.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

enum Forced { AS_DRAWN, INSTANT, SORCERY };

// One recipe as the test knows it: the effect, the type it forces, the equally likely
// (power, toughness) pairs, its whole cost as a sorcery (or, for a forced instant, as the
// instant it always is), and the coloured amount.
struct Recipe {
  const char* name;
  int effect;
  Forced forced;
  std::vector<std::pair<int, int>> numbers;
  int (*cost)(int power, int toughness);
  int coloured;
  int instantExtra = 1;  // generic mana an as-drawn instant costs more than the sorcery
  int costChoices = 1;   // the cost is one of cost .. cost + costChoices - 1, equally likely
};

std::vector<std::pair<int, int>> Pairs(std::initializer_list<std::pair<int, int>> pairs) {
  return pairs;
}
// Pairs (v, f(v)) for v = from, from + step, ... to.
template <typename F>
std::vector<std::pair<int, int>> Run(int from, int to, int step, F toughness) {
  std::vector<std::pair<int, int>> pairs;
  for (int v = from; step > 0 ? v <= to : v >= to; v += step) pairs.push_back({v, toughness(v)});
  return pairs;
}

int Abs(int v) {
  return v < 0 ? -v : v;
}

const std::vector<Recipe> kRecipes[6] = {
    {},
    {
        // white
        {"power", ATTR_POWER, AS_DRAWN, Pairs({{1, 3}, {2, 4}}), [](int p, int) { return p; }, 1},
        {"destroy a creature", ATTR_DESTROY, AS_DRAWN, Pairs({{0, 0}}), [](int, int) { return 2; },
         1},
        {"prevent", ATTR_PREVENT, AS_DRAWN, Pairs({{0, 3}, {0, 4}, {0, 5}}),
         [](int, int t) { return t - 2; }, 1},
        {"gain life", ATTR_GAIN_LIFE, AS_DRAWN, Pairs({{3, 0}, {6, 0}}),
         [](int p, int) { return p / 3; }, 1},
        {"destroy all creatures", ATTR_DESTROY, AS_DRAWN, Pairs({{0, 1}}),
         [](int, int) { return 5; }, 2},
    },
    {
        // blue
        {"draw", ATTR_DRAW, AS_DRAWN, Pairs({{2, 0}, {3, 0}, {4, 0}}),
         [](int p, int) { return p + 1; }, 1},
        {"unsummon one", ATTR_UNSUMMON, AS_DRAWN, Pairs({{0, 0}}), [](int, int) { return 1; }, 1},
        {"counter spell", ATTR_COUNTER_SPELL, INSTANT, Pairs({{0, 0}}), [](int, int) { return 2; },
         2, 0, 2},
        {"unsummon all", ATTR_UNSUMMON, AS_DRAWN, Pairs({{0, -1}}), [](int, int) { return 4; }, 2},
    },
    {
        // black
        {"power", ATTR_POWER, AS_DRAWN, Pairs({{-1, -1}, {-2, -2}}),
         [](int p, int) { return Abs(p) + 1; }, 1},
        {"discard", ATTR_DISCARD, SORCERY, Pairs({{1, 0}, {2, 0}, {3, 0}}),
         [](int p, int) { return 2 * p; }, 1},
        {"destroy a creature", ATTR_DESTROY, AS_DRAWN, Pairs({{0, 0}}), [](int, int) { return 2; },
         1},
        {"raise dead", ATTR_RAISE_DEAD, SORCERY, Pairs({{0, 0}}), [](int, int) { return 1; }, 1},
        {"lose life", ATTR_LOSE_LIFE, AS_DRAWN, Pairs({{2, 0}, {3, 0}, {4, 0}}),
         [](int p, int) { return p + 1; }, 2},
        {"power to all", ATTR_POWER, AS_DRAWN, Pairs({{-104, -104}, {-105, -105}, {-106, -106}}),
         [](int p, int) { return -(p % 100) + 2; }, 2},
        {"destroy a land", ATTR_DESTROY, SORCERY, Pairs({{-1, 0}}), [](int, int) { return 3; }, 2},
    },
    {
        // red
        {"damage to a player", ATTR_DAMAGE, AS_DRAWN, Pairs({{2, 0}, {3, 0}}),
         [](int p, int) { return p + 1; }, 1},
        {"damage to a creature", ATTR_DAMAGE, AS_DRAWN, Pairs({{0, 2}, {0, 3}}),
         [](int, int t) { return t - 1; }, 1},
        {"damage to both", ATTR_DAMAGE, AS_DRAWN, Pairs({{1, 1}, {2, 2}}),
         [](int p, int) { return p; }, 1},
        {"power", ATTR_POWER, AS_DRAWN, Pairs({{3, 0}, {4, 1}, {5, 2}, {6, 0}}),
         [](int p, int) { return p - 2; }, 1},
        {"damage to everything", ATTR_DAMAGE, AS_DRAWN, Run(-1, -7, -1, [](int) { return 0; }),
         [](int p, int) { return Abs(p) + 1; }, 1},
        {"destroy a land", ATTR_DESTROY, SORCERY, Pairs({{-1, 0}}), [](int, int) { return 3; }, 1},
        {"destroy all lands", ATTR_DESTROY, SORCERY, Pairs({{0, -1}}), [](int, int) { return 8; },
         2},
    },
    {
        // green: the power spell costs the same as sorcery and as instant
        {"power", ATTR_POWER, AS_DRAWN, Run(3, 7, 1, [](int v) { return v; }),
         [](int p, int) { return p / 2 + (p > 4 ? 1 : 0); }, 1, 0},
        {"regenerate", ATTR_REGENERATE, INSTANT, Pairs({{0, 0}}), [](int, int) { return 1; }, 1, 0},
        {"destroy a permanent", ATTR_DESTROY, AS_DRAWN, Pairs({{1, 0}}), [](int, int) { return 6; },
         2},
        {"gain life", ATTR_GAIN_LIFE, AS_DRAWN, Pairs({{3, 0}, {6, 0}}),
         [](int p, int) { return p / 3 + 1; }, 1},
        {"power to own", ATTR_POWER, AS_DRAWN, Run(104, 107, 1, [](int v) { return v; }),
         [](int p, int) { return p % 100 + 2; }, 2},
    },
};

void ExpectShare(int observed, int n, double chance, const std::string& what) {
  double mean = n * chance;
  double bound = 5 * std::sqrt(n * chance * (1 - chance));
  EXPECT_LE(std::fabs(observed - mean), bound)
      << what << ": " << observed << " of " << n << ", expected about " << mean;
}

// What the spells of one colour showed.
struct Tally {
  int spells = 0;
  std::map<int, int> recipes;                                  // recipe index -> spells
  std::map<std::pair<int, std::pair<int, int>>, int> numbers;  // (recipe, numbers) -> spells
  std::map<std::pair<int, int>, int> costs;  // (recipe, extra cost step) -> spells
};

// Checks spell c of player p against the recipes of its colour; returns the recipe index,
// -1 when it fits none. drawnType is the type every spell of the deck was drawn as (0 when
// the deck mixes both).
int CheckSpell(int p, int c, int colour, int drawnType, Tally& tally) {
  const CardStats& stats = players[p].stats[c];
  const CardCost& cost = players[p].costs[c];
  std::string card = "card " + std::to_string(c) + " colour " + std::to_string(colour);
  bool instant = HasAttribute(p, c, ATTR_INSTANT);
  EXPECT_NE(instant, HasAttribute(p, c, ATTR_SORCERY)) << card;

  const std::vector<Recipe>& book = kRecipes[colour];
  for (int r = 0; r < static_cast<int>(book.size()); ++r) {
    const Recipe& recipe = book[r];
    std::pair<int, int> numbers{stats.power, stats.toughness};
    bool fits = HasAttribute(p, c, recipe.effect);
    bool listed = false;
    for (const auto& pair : recipe.numbers) listed = listed || pair == numbers;
    if (!fits || !listed) continue;

    std::string what = card + " " + recipe.name;
    int attributes = 0;
    for (int k = 1; k < kAttributeSlots; ++k) attributes += HasAttribute(p, c, k) ? 1 : 0;
    EXPECT_EQ(attributes, 2) << what << ": a type and an effect only";
    if (recipe.forced == INSTANT) {
      EXPECT_TRUE(instant) << what;
    }
    if (recipe.forced == SORCERY) {
      EXPECT_FALSE(instant) << what;
    }
    if (recipe.forced == AS_DRAWN && drawnType != 0) {
      EXPECT_EQ(instant, drawnType == ATTR_INSTANT) << what;
    }

    int total = recipe.cost(stats.power, stats.toughness);
    if (recipe.forced == AS_DRAWN && instant) total += recipe.instantExtra;
    int step = stats.totalCost - total;
    EXPECT_TRUE(step >= 0 && step < recipe.costChoices)
        << what << ": cost " << int{stats.totalCost} << ", expected " << total;
    EXPECT_EQ(cost.mana[colour], recipe.coloured) << what;
    EXPECT_EQ(cost.mana[MANA_GENERIC], stats.totalCost - recipe.coloured) << what;
    for (int other = COLOUR_WHITE; other <= COLOUR_GREEN; ++other) {
      if (other != colour) {
        EXPECT_EQ(cost.mana[other], 0) << what;
      }
    }
    EXPECT_EQ(stats.hasTapAbility, 0) << what;
    EXPECT_EQ(stats.tapAbilityCode, 0) << what;

    tally.spells++;
    tally.recipes[r]++;
    tally.numbers[{r, numbers}]++;
    tally.costs[{r, step}]++;
    return r;
  }
  ADD_FAILURE() << card << " fits no recipe: power " << int{stats.power} << " toughness "
                << int{stats.toughness} << " cost " << int{stats.totalCost};
  return -1;
}

// Spells of all five colours from mixed sorcery and instant decks, the spell counter going
// round the colours: each recipe, each of its number pairs and each cost choice in share.
TEST(SpellRecipes, EveryRecipeOfEveryColourInShare) {
  const std::vector<int> colours = {COLOUR_WHITE, COLOUR_BLUE, COLOUR_BLACK, COLOUR_RED,
                                    COLOUR_GREEN};
  Tally tallies[6];
  for (int seed = 1; seed <= 100 && !HasFailure(); ++seed) {
    FreshGame(seed);
    RunOnConsole(DeckAnswers({100, 0, 0, 0, 50, 50}, colours), [] { GenerateDeck(0); });
    for (int c = 1; c <= 100; ++c)
      CheckSpell(0, c, colours[(c - 1) % 5], 0, tallies[colours[(c - 1) % 5]]);
    EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  }
  for (int colour : colours) {
    const Tally& tally = tallies[colour];
    const std::vector<Recipe>& book = kRecipes[colour];
    ASSERT_EQ(tally.spells, 2000);
    for (int r = 0; r < static_cast<int>(book.size()); ++r) {
      std::string what = "colour " + std::to_string(colour) + " " + book[r].name;
      int made = tally.recipes.count(r) ? tally.recipes.at(r) : 0;
      ExpectShare(made, tally.spells, 1.0 / book.size(), what);
      for (const auto& pair : book[r].numbers) {
        auto seen = tally.numbers.find({r, pair});
        ExpectShare(seen == tally.numbers.end() ? 0 : seen->second, made,
                    1.0 / book[r].numbers.size(),
                    what + " " + std::to_string(pair.first) + "/" + std::to_string(pair.second));
      }
      for (int step = 0; step < book[r].costChoices; ++step) {
        auto seen = tally.costs.find({r, step});
        ExpectShare(seen == tally.costs.end() ? 0 : seen->second, made, 1.0 / book[r].costChoices,
                    what + " cost choice " + std::to_string(step));
      }
    }
  }
}

// A deck of one drawn type: the recipes that force a type override it, the others keep it,
// and the count used up is the drawn type's (the deck still holds its lands exactly).
TEST(SpellRecipes, ForcedTypesOverrideTheDrawnTypeButNotItsCount) {
  for (int drawnType : {ATTR_SORCERY, ATTR_INSTANT}) {
    for (int colour = COLOUR_WHITE; colour <= COLOUR_GREEN; ++colour) {
      Tally tally;
      for (int seed = 1; seed <= 6; ++seed) {
        FreshGame(seed * 10 + colour);
        int sorceries = drawnType == ATTR_SORCERY ? 60 : 0;
        RunOnConsole(DeckAnswers({100, 40, 0, 0, sorceries, 60 - sorceries}, {colour}),
                     [] { GenerateDeck(0); });
        int lands = 0;
        for (int c = 1; c <= 100; ++c) {
          if (HasAttribute(0, c, ATTR_LAND)) {
            ++lands;
          } else {
            CheckSpell(0, c, colour, drawnType, tally);
          }
        }
        EXPECT_EQ(lands, 40) << "colour " << colour;
      }
      // Every recipe comes up in 360 spells.
      EXPECT_EQ(tally.recipes.size(), kRecipes[colour].size()) << "colour " << colour;
    }
  }
}

}  // namespace
