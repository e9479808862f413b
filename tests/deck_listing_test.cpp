// The deck listing: card lines with tallies against the plan, the pause every 26 lines, and
// the closing line with the total and average mana cost.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

std::string Spaces(int count) {
  return std::string(static_cast<size_t>(count), ' ');
}

void SetPlan(int p, std::initializer_list<int> entries) {
  int i = 0;
  for (int entry : entries) deckPlans[p].entry[i++] = static_cast<int8_t>(entry);
}

// Card c of player p at position c, with the given types and numbers; cost is generic, W, U,
// B, R, G.
void MakeCard(int p, int c, std::initializer_list<int> attributes, int power, int toughness,
              int totalCost, std::initializer_list<int> cost) {
  PutCard(p, c, c, ZONE_LIBRARY, attributes);
  players[p].stats[c].power = static_cast<int8_t>(power);
  players[p].stats[c].toughness = static_cast<int8_t>(toughness);
  players[p].stats[c].totalCost = static_cast<int8_t>(totalCost);
  int i = 0;
  for (int amount : cost) players[p].costs[c].mana[i++] = static_cast<int8_t>(amount);
}

// A deck of player 0 made of one card per cost, each with the given types.
void MakeDeckOfCosts(const std::vector<int>& costs, std::initializer_list<int> types) {
  FreshGame();
  SetPlan(0, {static_cast<int>(costs.size())});
  for (size_t i = 0; i < costs.size(); ++i) {
    int c = static_cast<int>(i) + 1;
    MakeCard(0, c, types, 1, 1, costs[i], {});
  }
}

std::string LastLine(const std::string& output) {
  size_t end = output.size() - 1;  // the final line end
  size_t start = output.rfind('\n', end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

int LineCount(const std::string& output) {
  int lines = 0;
  for (char ch : output) lines += ch == '\n';
  return lines;
}

const std::string kLandPrefix = "Land " + Spaces(13) + " [";

}  // namespace

TEST(DeckListing, LandsOnlyDeckClosesWithZeroAverage) {
  FreshGame();
  SetPlan(0, {2, 1, 1, 0, 0, 0, 0, 0});  // the plan says one land: the tally shows two
  MakeCard(0, 1, {ATTR_LAND, ATTR_PLAIN}, 0, 0, 0, {});
  MakeCard(0, 2, {ATTR_LAND, ATTR_SWAMP}, 0, 0, 0, {});
  SessionResult run = RunOnConsole("", [] { ListDeck(0); });
  EXPECT_EQ(run.output, " No# 1  1[  1/  1]" + kLandPrefix + "Plain  ]\n" + " No# 2  2[  2/  1]" +
                            kLandPrefix + "Swamp  ]\n" +
                            " Total Mana cost =  0 Average =0/1=0.00\n");
  EXPECT_EQ(listedCount, 2);
}

TEST(DeckListing, MixedDeckTalliesPerFirstTypeAndCountsEachType) {
  FreshGame();
  SetPlan(0, {4, 1, 1, 0, 0, 1, 0, 1});
  MakeCard(0, 1, {ATTR_LAND, ATTR_FOREST}, 0, 0, 0, {});
  MakeCard(0, 2, {ATTR_CREATURE, ATTR_TRAMPLE}, 2, 3, 3, {1, 0, 0, 0, 0, 2});
  // An artifact creature is tallied as a creature and its cost counts twice.
  MakeCard(0, 3, {ATTR_CREATURE, ATTR_ARTIFACT}, 1, 1, 4, {4, 0, 0, 0, 0, 0});
  MakeCard(0, 4, {ATTR_INSTANT, ATTR_COUNTER_SPELL}, 0, 0, 2, {0, 0, 2, 0, 0, 0});
  SessionResult run = RunOnConsole("", [] { ListDeck(0); });
  EXPECT_EQ(run.output, " No# 1  1[  1/  1]" + kLandPrefix + "Forest ]\n" +
                            " No# 2  2[  1/  1]Creature  Cost( 3-GG1) P/T( 2/ 3) [trample]\n"
                            " No# 3  3[  2/  1]Creature Artifact  Cost( 4-4) P/T( 1/ 1) \n"
                            " No# 4  4[  1/  1]Instant   Cost( 2-UU) counter spell.\n"
                            " Total Mana cost = 13 Average =13/4=3.25\n");
}

TEST(DeckListing, ShowsCardIndexBeforePositionAndEmptyPositions) {
  FreshGame();
  SetPlan(1, {4, 2, 0, 0, 0, 0, 0, 0});
  MakeCard(1, 1, {ATTR_LAND, ATTR_ISLAND}, 0, 0, 0, {});
  MakeCard(1, 2, {ATTR_LAND, ATTR_MOUNTAIN}, 0, 0, 0, {});
  MakeCard(1, 3, {ATTR_FLYING}, 0, 0, 1, {});  // no card type: only a damaged file does this
  players[1].stats[1].number = 2;
  players[1].stats[2].number = 1;
  players[1].stats[3].number = 4;
  MakeCard(0, 1, {ATTR_LAND}, 0, 0, 0, {});  // player 0's numbers are not looked at
  players[0].stats[1].number = 3;
  SessionResult run = RunOnConsole("", [] { ListDeck(1); });
  EXPECT_EQ(run.output, " No# 2  1[  1/  2]" + kLandPrefix + "Moutain]\n" + " No# 1  2[  2/  2]" +
                            kLandPrefix + "Island ]\n" +
                            " No# 0  3\n"
                            " No# 3  4[  1/  0]\n"
                            " Total Mana cost =  0 Average =0/1=0.00\n");
  EXPECT_EQ(listedCount, 4);
}

// The average has two decimals, rounded to the nearest hundredth with halves away from zero.
TEST(DeckListing, ClosingLineAverages) {
  struct Case {
    std::vector<int> costs;
    const char* line;
  };
  std::vector<int> oneInHundred(100, 0);
  oneInHundred[0] = 1;
  std::vector<int> minusOneIn300(100, 0);
  minusOneIn300[0] = -1;
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0}, " Total Mana cost =  1 Average =1/8=0.13"},
      {{-1, 0, 0, 0, 0, 0, 0, 0}, " Total Mana cost = -1 Average =-1/8=-0.13"},
      {{1, 1, 0}, " Total Mana cost =  2 Average =2/3=0.67"},
      {{-1, -1, 0}, " Total Mana cost = -2 Average =-2/3=-0.67"},
      {{3, 4, 4}, " Total Mana cost = 11 Average =11/3=3.67"},
      {{5}, " Total Mana cost =  5 Average =5/1=5.00"},
      {oneInHundred, " Total Mana cost =  1 Average =1/100=0.01"},
      {std::vector<int>(100, 127), " Total Mana cost =12700 Average =12700/100=127.00"},
  };
  for (const Case& one : cases) {
    MakeDeckOfCosts(one.costs, {ATTR_CREATURE});
    SessionResult run = RunOnConsole("", [] { ListDeck(0, false); });
    EXPECT_EQ(LastLine(run.output), one.line);
  }
  // Three types per card count three times; an average that rounds to zero has no sign.
  MakeDeckOfCosts(minusOneIn300, {ATTR_CREATURE, ATTR_ARTIFACT, ATTR_INSTANT});
  EXPECT_EQ(LastLine(RunOnConsole("", [] { ListDeck(0, false); }).output),
            " Total Mana cost = -3 Average =-3/300=-0.01");
  ClearAttribute(0, 1, ATTR_ARTIFACT);
  ClearAttribute(0, 1, ATTR_INSTANT);
  EXPECT_EQ(LastLine(RunOnConsole("", [] { ListDeck(0, false); }).output),
            " Total Mana cost = -1 Average =-1/298=0.00");
}

// A damaged file can make the 16-bit cost total go round: 100 cards of all seven types costing
// -128 give -89600, kept as -24064.
TEST(DeckListing, CostTotalKeepsSixteenBits) {
  MakeDeckOfCosts(std::vector<int>(100, -128),
                  {ATTR_LAND, ATTR_CREATURE, ATTR_ENCHANTED, ATTR_ENCHANTMENT, ATTR_ARTIFACT,
                   ATTR_SORCERY, ATTR_INSTANT});
  EXPECT_EQ(LastLine(RunOnConsole("", [] { ListDeck(0, false); }).output),
            " Total Mana cost =-24064 Average =-24064/600=-40.11");
}

TEST(DeckListing, PausesBeforeEvery26thLineAndDiscardsTheKey) {
  MakeDeckOfCosts(std::vector<int>(60, 1), {ATTR_CREATURE});
  // Two keys for the two pauses; "y" does not end anything here.
  std::string keys =
      "y"   // the first pause
      "Y";  // the second
  SessionResult run = RunOnConsole(keys, [] { ListDeck(0); });
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(LineCount(run.output), 61);
  EXPECT_EQ(listedCount, 60);

  // With one key only, the second pause (before line 52) finds the input ended.
  run = RunOnConsole("a", [] { ListDeck(0); });
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.substr(run.output.size() - 13), "Input ended.\n");
  EXPECT_EQ(LineCount(run.output), 52);

  // Exactly one key is taken per pause: the next read gets the following one.
  int next = 0;
  MakeDeckOfCosts(std::vector<int>(26, 1), {ATTR_CREATURE});
  keys =
      "x"   // the pause
      "z";  // left for the next read
  run = RunOnConsole(keys, [&] {
    ListDeck(0);
    next = ConReadKey();
  });
  EXPECT_EQ(next, 'z');

  // No pause in a 25-card deck, nor without pauses.
  MakeDeckOfCosts(std::vector<int>(25, 1), {ATTR_CREATURE});
  EXPECT_EQ(RunOnConsole("", [] { ListDeck(0); }).exitCode, -1);
  MakeDeckOfCosts(std::vector<int>(60, 1), {ATTR_CREATURE});
  run = RunOnConsole("", [] { ListDeck(0, false); });
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(LineCount(run.output), 61);
}

// Whatever bytes a damaged deck file left in a record, the listing stays inside the record.
TEST(DeckListing, SurvivesAnyBytesInTheRecord) {
  std::mt19937 bytes(11);
  for (int round = 0; round < 40; ++round) {
    ScrambledRecord(bytes, 0);
    for (int c = 1; c <= kMaxCards; ++c) {
      if (bytes() % 4 != 0) players[0].stats[c].number = static_cast<int8_t>(bytes() % 128);
    }
    for (int8_t& entry : deckPlans[0].entry) entry = static_cast<int8_t>(bytes());
    SessionResult run = RunOnConsole("", [] { ListDeck(0, false); });
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(LastLine(run.output).rfind(" Total Mana cost =", 0), 0u);
  }
}
