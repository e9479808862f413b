// Deck generation: the plan check, the summary, and many seeded decks held against the
// tables of lands, creature bodies, tap abilities, ability rounds and artifacts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

SessionResult Generate(int p, const std::string& answers) {
  return RunOnConsole(answers, [p] { GenerateDeck(p); });
}

// |observed - expected| within five standard deviations of a count out of n trials.
void ExpectShare(int observed, int n, double chance, const std::string& what) {
  double mean = n * chance;
  double bound = 5 * std::sqrt(n * chance * (1 - chance));
  EXPECT_LE(std::fabs(observed - mean), bound)
      << what << ": " << observed << " of " << n << ", expected about " << mean;
}

bool IsPip(int p, int c, int colour) {
  return players[p].costs[c].mana[colour] > 0;
}

int CostSum(int p, int c) {
  int sum = 0;
  for (int kind = 0; kind < kManaKinds; ++kind) sum += players[p].costs[c].mana[kind];
  return sum;
}

// Attribute codes 1..38 the card has.
std::vector<int> Attributes(int p, int c) {
  std::vector<int> codes;
  for (int k = 1; k < kAttributeSlots; ++k) {
    if (HasAttribute(p, c, k)) codes.push_back(k);
  }
  return codes;
}

std::string Card(int c) {
  return "card " + std::to_string(c);
}

// Which pip colours allow a creature attribute: keywords of the ability rounds and the
// effects of tap abilities.
const std::map<int, std::vector<int>> kAllowedByPip = {
    {ATTR_ATTACK_NO_TAP, {COLOUR_WHITE}},
    {ATTR_FIRST_STRIKE, {COLOUR_WHITE, COLOUR_RED}},
    {ATTR_GAIN_LIFE, {COLOUR_WHITE}},
    {ATTR_FLYING, {COLOUR_WHITE, COLOUR_BLUE, COLOUR_BLACK}},
    {ATTR_CANT_BE_BLOCKED, {COLOUR_BLUE, COLOUR_BLACK}},
    {ATTR_HASTE, {COLOUR_RED}},
    {ATTR_TRAMPLE, {COLOUR_GREEN}},
    {ATTR_AS_INSTANT, {COLOUR_RED}},
    {ATTR_GAIN_LIFE_EFFECT, {COLOUR_WHITE}},
    {ATTR_DRAW_AND_DISCARD, {COLOUR_BLUE}},
    {ATTR_LOSE_LIFE, {COLOUR_BLACK}},
    {ATTR_POWER, {COLOUR_BLACK, COLOUR_GREEN}},
    {ATTR_DAMAGE, {COLOUR_RED}},
    {ATTR_FOREST, {COLOUR_GREEN}},
};

// Tap abilities: the effect, its code range.
struct TapRange {
  int effect, low, high;
};
const TapRange kTapRanges[] = {
    {ATTR_GAIN_LIFE_EFFECT, -14, -11}, {ATTR_DRAW_AND_DISCARD, 1, 1},
    {ATTR_LOSE_LIFE, -34, -31},        {ATTR_POWER, 1, 2},
    {ATTR_DAMAGE, -44, -41},           {ATTR_FOREST, 51, 51},
};

// ---- The creature table, as the test knows it ---------------------------------------------
// What can be seen of a new creature: power, toughness and the number of pips.
using Body = std::tuple<int, int, int>;

struct BodyChance {
  double chance;
  std::vector<int> baseCosts;  // totalCost before the ability rounds, per kind that gives it
};

bool WhiteOrBlue(int colour) {
  return colour == COLOUR_WHITE || colour == COLOUR_BLUE;
}

std::map<Body, BodyChance> CreatureModel(int colour) {
  std::map<Body, BodyChance> model;
  auto add = [&](double share, int power, int toughness, int pips, int cost) {
    BodyChance& entry = model[Body{power, toughness, pips}];
    entry.chance += share;
    entry.baseCosts.push_back(cost);
  };
  for (int power = 1; power <= 5; ++power) add(101 / 200.0 / 5, power, power, 1, power);
  for (int power = 5; power <= 9; ++power)
    add(25 / 200.0 / 5, power, power, WhiteOrBlue(colour) ? 0 : 2, power);
  for (int power = 0; power <= 3; ++power)
    for (int toughness = 3; toughness <= 6; ++toughness)
      add(25 / 200.0 / 16, power, toughness, WhiteOrBlue(colour) ? 1 : 0, (power + toughness) / 2);
  for (int power = 3; power <= 6; ++power)
    for (int toughness = 1; toughness <= 4; ++toughness)
      add(25 / 200.0 / 16, power, toughness, WhiteOrBlue(colour) ? 0 : 1,
          (power + toughness) / 2 + 1);
  for (int power = 1; power <= 4; ++power)
    add(24 / 200.0 / 4, power, power + 2, WhiteOrBlue(colour) ? 1 : 0, power);
  return model;
}

// Share of pipped creatures of a colour that end with a keyword, given its chance in one
// round: rounds follow each other with chance q = 79/480, so the keyword is missed with
// chance sum over k of (1-q) q^(k-1) s^k = (1-q) s / (1 - q s), s = 1 - chance.
double KeywordShare(double roundChance) {
  double q = 79 / 480.0, s = 1 - roundChance;
  return 1 - (1 - q) * s / (1 - q * s);
}

struct KeywordChance {
  int colour, keyword, values;  // values of a (out of 400) that give it
};
const KeywordChance kKeywordChances[] = {
    {COLOUR_WHITE, ATTR_ATTACK_NO_TAP, 40}, {COLOUR_WHITE, ATTR_FIRST_STRIKE, 40},
    {COLOUR_WHITE, ATTR_GAIN_LIFE, 80},     {COLOUR_WHITE, ATTR_FLYING, 79},
    {COLOUR_BLUE, ATTR_FLYING, 79},         {COLOUR_BLUE, ATTR_CANT_BE_BLOCKED, 80},
    {COLOUR_BLACK, ATTR_FLYING, 79},        {COLOUR_BLACK, ATTR_CANT_BE_BLOCKED, 80},
    {COLOUR_RED, ATTR_FIRST_STRIKE, 40},    {COLOUR_RED, ATTR_HASTE, 60},
    {COLOUR_RED, ATTR_AS_INSTANT, 99},      {COLOUR_GREEN, ATTR_TRAMPLE, 239},
};

// Tap abilities of the common body: each listed effect has chance 1/3 of it.
struct TapChance {
  int colour, effect;
};
const TapChance kTapChances[] = {
    {COLOUR_WHITE, ATTR_GAIN_LIFE_EFFECT},
    {COLOUR_BLUE, ATTR_DRAW_AND_DISCARD},
    {COLOUR_BLACK, ATTR_LOSE_LIFE},
    {COLOUR_BLACK, ATTR_POWER},
    {COLOUR_RED, ATTR_DAMAGE},
    {COLOUR_GREEN, ATTR_FOREST},
    {COLOUR_GREEN, ATTR_POWER},
};

// What the decks showed, by colour code.
struct Sample {
  std::map<Body, int> bodies[6];
  int creatures[6] = {};
  int pipped[6] = {};
  std::map<int, int> keywords[6];
  std::map<int, int> tapEffects[6];
  std::map<int, int> tapCodes;
  double costRise = 0;  // totalCost minus the body's cost, where the body tells it
  int costRiseCount = 0;
  int freeWithNegativeGeneric = 0;
  int colourlessArtifacts = 0, artifacts = 0;
};

// ---- The card checks ----------------------------------------------------------------------
void CheckLand(int p, int c, int colour) {
  EXPECT_EQ(Attributes(p, c), (std::vector<int>{ATTR_LAND, ATTR_COLORLESS + colour})) << Card(c);
  EXPECT_EQ(players[p].stats[c].totalCost, 0) << Card(c);
  EXPECT_EQ(CostSum(p, c), 0) << Card(c);
  EXPECT_EQ(players[p].stats[c].hasTapAbility, 0) << Card(c);
}

void CheckCreature(int p, int c, int colour, Sample& sample) {
  const CardStats& stats = players[p].stats[c];
  const CardCost& cost = players[p].costs[c];
  for (int other = COLOUR_WHITE; other <= COLOUR_GREEN; ++other) {
    if (other != colour) {
      EXPECT_EQ(cost.mana[other], 0) << Card(c) << " colour " << other;
    }
  }
  int pips = cost.mana[colour];
  EXPECT_GE(pips, 0) << Card(c);
  EXPECT_LE(pips, 2) << Card(c);
  EXPECT_GE(stats.totalCost, 0) << Card(c);
  EXPECT_EQ(HasAttribute(p, c, ATTR_ARTIFACT), pips == 0) << Card(c);

  int tapEffects = 0;
  for (int code : Attributes(p, c)) {
    if (code == ATTR_CREATURE || code == ATTR_ARTIFACT) continue;
    auto allowed = kAllowedByPip.find(code);
    ASSERT_NE(allowed, kAllowedByPip.end()) << Card(c) << " has attribute " << code;
    bool pipAllows = false;
    for (int pipColour : allowed->second) pipAllows = pipAllows || IsPip(p, c, pipColour);
    EXPECT_TRUE(pipAllows) << Card(c) << " attribute " << code << " without its pip";
    for (const TapRange& range : kTapRanges) {
      if (range.effect != code) continue;
      ++tapEffects;
      EXPECT_GE(stats.tapAbilityCode, range.low) << Card(c);
      EXPECT_LE(stats.tapAbilityCode, range.high) << Card(c);
      sample.tapEffects[colour][code]++;
    }
  }
  EXPECT_EQ(stats.hasTapAbility, tapEffects) << Card(c);
  if (tapEffects == 0) {
    EXPECT_EQ(stats.tapAbilityCode, 0) << Card(c);
  }
  if (tapEffects > 0) {
    // Only the common body has tap abilities: power = toughness 1..5, one pip.
    EXPECT_EQ(stats.power, stats.toughness) << Card(c);
    EXPECT_TRUE(stats.power >= 1 && stats.power <= 5) << Card(c);
    EXPECT_EQ(pips, 1) << Card(c);
    sample.tapCodes[stats.tapAbilityCode]++;
  }

  sample.creatures[colour]++;
  if (pips > 0) sample.pipped[colour]++;
  sample.bodies[colour][Body{stats.power, stats.toughness, pips}]++;
  for (const KeywordChance& k : kKeywordChances) {
    if (k.colour == colour && HasAttribute(p, c, k.keyword)) sample.keywords[colour][k.keyword]++;
  }
  if (stats.totalCost == 0 && cost.mana[MANA_GENERIC] == -1) sample.freeWithNegativeGeneric++;

  // Where the body tells the cost before the rounds (and the cost cannot have hit 0 there).
  auto model = CreatureModel(colour);
  auto entry = model.find(Body{stats.power, stats.toughness, pips});
  if (entry != model.end()) {
    const std::vector<int>& bases = entry->second.baseCosts;
    bool oneBase = true;
    for (int base : bases) oneBase = oneBase && base == bases[0];
    if (oneBase && bases[0] >= 3) {
      sample.costRise += stats.totalCost - bases[0];
      sample.costRiseCount++;
    }
  }
}

void CheckArtifact(int p, int c, int& creatureCounter, const std::vector<int>& colours,
                   Sample& sample) {
  const CardStats& stats = players[p].stats[c];
  EXPECT_EQ(stats.hasTapAbility, 1) << Card(c);
  EXPECT_EQ(players[p].costs[c].mana[MANA_GENERIC], stats.totalCost) << Card(c);
  EXPECT_EQ(stats.power, 0) << Card(c);
  EXPECT_EQ(stats.toughness, 0) << Card(c);
  sample.artifacts++;
  if (HasAttribute(p, c, ATTR_COLORLESS)) {
    sample.colourlessArtifacts++;
    EXPECT_EQ(Attributes(p, c), (std::vector<int>{ATTR_ARTIFACT, ATTR_COLORLESS})) << Card(c);
    EXPECT_TRUE(stats.totalCost >= 1 && stats.totalCost <= 3) << Card(c);
    EXPECT_EQ(stats.tapAbilityCode, 60 + stats.totalCost) << Card(c);
  } else {
    int colour = colours[creatureCounter++ % colours.size()];
    EXPECT_EQ(Attributes(p, c), (std::vector<int>{ATTR_ARTIFACT, ATTR_COLORLESS + colour}))
        << Card(c);
    EXPECT_EQ(stats.totalCost, 2) << Card(c);
    EXPECT_EQ(stats.tapAbilityCode, 10 * colour + 1) << Card(c);
  }
}

// Spells in detail are the recipes' test; here their colour and type.
void CheckSpell(int p, int c, int colour) {
  EXPECT_NE(HasAttribute(p, c, ATTR_SORCERY), HasAttribute(p, c, ATTR_INSTANT)) << Card(c);
  EXPECT_TRUE(IsPip(p, c, colour)) << Card(c) << " should be of colour " << colour;
  for (int other = COLOUR_WHITE; other <= COLOUR_GREEN; ++other) {
    if (other != colour) {
      EXPECT_EQ(players[p].costs[c].mana[other], 0) << Card(c);
    }
  }
}

// Checks cards 1..deckSize of player p against the tables, following the three
// round-robin counters over colours. Returns the number of cards of each type 1..7.
std::vector<int> CheckDeck(int p, int deckSize, const std::vector<int>& colours, Sample& sample) {
  std::vector<int> types(8, 0);
  int landCounter = 0, creatureCounter = 0, spellCounter = 0;
  const int n = static_cast<int>(colours.size());
  for (int c = 1; c <= deckSize; ++c) {
    const CardStats& stats = players[p].stats[c];
    EXPECT_EQ(stats.number, c) << Card(c);
    EXPECT_EQ(players[p].zone[c], ZONE_LIBRARY) << Card(c);
    EXPECT_EQ(CostSum(p, c), stats.totalCost) << Card(c);
    for (int byte : {stats.target, stats.curPower, stats.curToughness, stats.skillTarget,
                     stats.powerBonus, stats.toughnessBonus, stats.combatDamage}) {
      EXPECT_EQ(byte, 0) << Card(c) << " play state";
    }
    int type = FirstCardType(p, c);
    if (type == ATTR_CREATURE) {
      CheckCreature(p, c, colours[creatureCounter++ % n], sample);
    } else if (type == ATTR_LAND) {
      CheckLand(p, c, colours[landCounter++ % n]);
    } else if (type == ATTR_ARTIFACT) {
      CheckArtifact(p, c, creatureCounter, colours, sample);
    } else if (type == ATTR_SORCERY || type == ATTR_INSTANT) {
      CheckSpell(p, c, colours[spellCounter++ % n]);
    } else {
      ADD_FAILURE() << Card(c) << " has type " << type;
    }
    types[type]++;
  }
  return types;
}

// Every field generation writes, for cards it must not touch or must overwrite.
void FillWithJunk(int p, int from, int to) {
  for (int c = from; c <= to; ++c) {
    for (int k = 1; k < kAttributeSlots; ++k) players[p].cards[c].attr[k] = static_cast<uint8_t>(k);
    std::memset(&players[p].stats[c], 7, sizeof players[p].stats[c]);
    players[p].stats[c].number = static_cast<int8_t>(c);
    std::memset(&players[p].costs[c], 3, sizeof players[p].costs[c]);
    players[p].zone[c] = ZONE_GRAVEYARD;
    players[p].previousZone[c] = ZONE_HAND;
    players[p].tapped[c] = 1;
  }
}

TEST(CheckDeckPlan, LandsTakeTheDifference) {
  struct Case {
    DeckPlan plan;
    bool adds;
    int lands;
  };
  const Case cases[] = {
      {{{25, 10, 4, 0, 0, 3, 4, 4}}, true, 10},
      {{{60, 20, 0, 0, 0, 0, 0, 0}}, false, 60},
      {{{40, 10, 10, 5, 5, 10, 10, 10}}, false, -10},  // the unasked types overshoot
      {{{45, 0, 0, 0, 0, 0, 0, 0}}, false, 45},
  };
  for (const Case& c : cases) {
    DeckPlan plan = c.plan;
    EXPECT_EQ(CheckDeckPlan(plan), c.adds);
    EXPECT_EQ(plan.entry[ATTR_LAND], c.lands);
    for (int i = 0; i < kPlanEntries; ++i) {
      if (i != ATTR_LAND) {
        EXPECT_EQ(plan.entry[i], c.plan.entry[i]);
      }
    }
  }
}

TEST(GenerateDeck, PlanThatDoesNotAddUpGivesLandsAndKeepsThePlan) {
  FreshGame(11);
  SessionResult run = Generate(0, DeckAnswers({60, 20, 0, 0, 0, 0}, {COLOUR_WHITE, COLOUR_BLUE}));
  // The line follows the last colour question, and no summary is written.
  const std::string tail = "Deck color 1 (W-1,U-2,B-3,R-4,G-5) =Error check sum card!\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
  Sample sample;
  std::vector<int> types = CheckDeck(0, 60, {COLOUR_WHITE, COLOUR_BLUE}, sample);
  EXPECT_EQ(types[ATTR_LAND], 60);
  EXPECT_EQ(deckPlans[0].entry[ATTR_LAND], 20);
  EXPECT_EQ(deckPlans[0].entry[PLAN_DECK_SIZE], 60);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Mixed decks with a repeated colour: all cards within their tables, the plan's counts made
// exactly, the round-robin colours followed, and nothing above the deck size touched.
TEST(GenerateDeck, MixedDecksFollowThePlanAndTheColourCounters) {
  const std::vector<int> colours = {COLOUR_RED, COLOUR_BLUE, COLOUR_BLUE, COLOUR_GREEN};
  Sample sample;
  for (int seed = 1; seed <= 50; ++seed) {
    FreshGame(seed);
    FillWithJunk(1, 1, kMaxCards);
    PlayerRecord before = players[1];
    Generate(1, DeckAnswers({60, 20, 15, 10, 8, 7}, colours));
    std::vector<int> types = CheckDeck(1, 60, colours, sample);
    EXPECT_EQ(types, (std::vector<int>{0, 20, 15, 0, 0, 10, types[6], 15 - types[6]}));
    for (int c = 1; c <= 60; ++c) {
      EXPECT_EQ(players[1].previousZone[c], ZONE_HAND);
      EXPECT_EQ(players[1].tapped[c], 1);
    }
    for (int c = 61; c <= kMaxCards; ++c) {
      EXPECT_EQ(std::memcmp(&players[1].cards[c], &before.cards[c], sizeof before.cards[c]), 0);
      EXPECT_EQ(std::memcmp(&players[1].stats[c], &before.stats[c], sizeof before.stats[c]), 0);
      EXPECT_EQ(std::memcmp(&players[1].costs[c], &before.costs[c], sizeof before.costs[c]), 0);
      EXPECT_EQ(players[1].zone[c], ZONE_GRAVEYARD);
    }
    EXPECT_EQ(FindCardByNumber(false, 75), 75);  // a leftover card still carries its number
    EXPECT_EQ(deckPlans[1].entry[PLAN_DECK_SIZE], 60);
    EXPECT_EQ(deckPlans[1].entry[ATTR_LAND], 20);
    if (HasFailure()) break;
  }
  ExpectShare(sample.colourlessArtifacts, sample.artifacts, 0.5, "colourless mana artifacts");
}

TEST(GenerateDeck, DefaultPlanMakesTheInitialDeckAndKeepsTheStateSound) {
  FreshGame(5);
  SessionResult run = Generate(0, "0\n1\n4\n");
  EXPECT_NE(run.output.find("           Land =  10\n"
                            "       Creature =   4\n"
                            "      Enchanted =   0\n"
                            "    Enchantment =   0\n"
                            "       Artifact =   3\n"
                            "       Sorcery  =   4\n"
                            "       Instant  =   4\n"),
            std::string::npos);
  Sample sample;
  std::vector<int> types = CheckDeck(0, 25, {COLOUR_RED}, sample);
  EXPECT_EQ(types[ATTR_LAND], 10);
  EXPECT_EQ(types[ATTR_CREATURE], 4);
  EXPECT_EQ(types[ATTR_ARTIFACT], 3);
  EXPECT_EQ(types[ATTR_SORCERY] + types[ATTR_INSTANT], 8);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Enchanted and Enchantment counts can only come from a loaded plan; they carry their type.
TEST(GenerateDeck, EnchantmentsFromAKeptPlanCarryOnlyTheirType) {
  FreshGame(2);
  deckPlans[0] = DeckPlan{{40, 20, 0, 10, 10, 0, 0, 0}};
  Generate(0, "0\n1\n3\n");
  int enchanted = 0, enchantments = 0;
  for (int c = 1; c <= 40; ++c) {
    std::vector<int> codes = Attributes(0, c);
    if (codes == std::vector<int>{ATTR_ENCHANTED}) ++enchanted;
    if (codes == std::vector<int>{ATTR_ENCHANTMENT}) ++enchantments;
    if (codes[0] != ATTR_LAND) {
      EXPECT_EQ(CostSum(0, c), 0);
      EXPECT_EQ(players[0].stats[c].totalCost, 0);
    }
  }
  EXPECT_EQ(enchanted, 10);
  EXPECT_EQ(enchantments, 10);
}

// Ten thousand creatures, two thousand of each colour, held against the body table, the tap
// abilities of the common body and the ability rounds.
TEST(GenerateDeck, CreaturesFollowTheirTablesInShare) {
  const std::vector<int> colours = {COLOUR_WHITE, COLOUR_BLUE, COLOUR_BLACK, COLOUR_RED,
                                    COLOUR_GREEN};
  Sample sample;
  for (int seed = 100; seed < 200 && !HasFailure(); ++seed) {
    FreshGame(seed);
    Generate(0, DeckAnswers({100, 0, 100, 0, 0, 0}, colours));
    CheckDeck(0, 100, colours, sample);
  }
  for (int colour : colours) {
    int n = sample.creatures[colour];
    ASSERT_EQ(n, 2000);
    // Pips follow from the kind and the colour: a body the table cannot give never shows.
    auto model = CreatureModel(colour);
    for (const auto& [body, count] : sample.bodies[colour]) {
      EXPECT_TRUE(model.count(body))
          << "colour " << colour << " body outside the table, " << std::get<0>(body) << "/"
          << std::get<1>(body) << " pips " << std::get<2>(body) << " seen " << count;
    }
    for (const TapChance& tap : kTapChances) {
      if (tap.colour == colour)
        ExpectShare(sample.tapEffects[colour][tap.effect], n, 101 / 200.0 / 3,
                    "tap effect " + std::to_string(tap.effect));
    }
    for (const KeywordChance& k : kKeywordChances) {
      if (k.colour == colour)
        ExpectShare(sample.keywords[colour][k.keyword], sample.pipped[colour],
                    KeywordShare(k.values / 400.0), "keyword " + std::to_string(k.keyword));
    }
  }
  // Power and toughness do not depend on the colour: all ten thousand bodies against the
  // shares of the five kinds.
  std::map<std::pair<int, int>, double> chances;
  std::map<std::pair<int, int>, int> seen;
  for (const auto& [body, chance] : CreatureModel(COLOUR_WHITE)) {
    chances[{std::get<0>(body), std::get<1>(body)}] += chance.chance;
  }
  for (int colour : colours) {
    for (const auto& [body, count] : sample.bodies[colour]) {
      seen[{std::get<0>(body), std::get<1>(body)}] += count;
    }
  }
  for (const auto& [body, chance] : chances) {
    ExpectShare(seen[body], 10000, chance,
                "body " + std::to_string(body.first) + "/" + std::to_string(body.second));
  }
  for (const TapRange& range : kTapRanges) {
    for (int code = range.low; code <= range.high; ++code)
      EXPECT_GT(sample.tapCodes[code], 0) << "tap code " << code << " never made";
  }

  // A round that is followed by another raises and lowers the cost alike (+1 and -1 with
  // 40 in 400 each); the last round raises it with 199 in 400.
  double continued = 79.0 / 401.0;  // expected rounds beyond the first
  double mean = 199 / 400.0;
  double variance = continued * 0.2 + mean * (1 - mean);
  double bound = 5 * std::sqrt(variance / sample.costRiseCount);
  EXPECT_GT(sample.costRiseCount, 3000);
  EXPECT_NEAR(sample.costRise / sample.costRiseCount, mean, bound);
  EXPECT_GT(sample.freeWithNegativeGeneric, 0) << "a one-cost creature lowered to 0";
}

}  // namespace
