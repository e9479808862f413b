// The solo players in play: the computer decides from what its player can see, a seeded
// computer session replays byte for byte, and a game against random ends with a winner.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "game/action_menu.h"
#include "solo/continuation.h"
#include "solo/inference.h"
#include "solo/options.h"
#include "solo/search.h"
#include "solo/solo.h"
#include "support/play_fixtures.h"
#include "support/process.h"
#include "support/session.h"

namespace {

constexpr int kTestThink = 6;  // continuations per decision: enough to choose, quick to run

// Ann (player 0) in MAIN 1 with lands out and a choice of casts; Bob holds a hand and has a
// creature out. Cards 1..12 of each side are set; the rest stays in the library.
void MidGame() {
  PlayGame(25, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_MOUNTAIN});
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE, ATTR_MOUNTAIN}, {2, 2, 2}, {1, 0, 0, 0, 1, 0});
  PutPlayCard(0, 3, ZONE_HAND, {ATTR_CREATURE, ATTR_MOUNTAIN}, {3, 1, 3}, {2, 0, 0, 0, 1, 0});
  PutPlayCard(0, 4, ZONE_HAND, {ATTR_SORCERY, ATTR_DAMAGE}, {0, 3, 1}, {0, 0, 0, 0, 1, 0});
  for (int c = 5; c <= 7; ++c) PutPlayCard(0, c, ZONE_PLAY, {ATTR_LAND, ATTR_MOUNTAIN});
  PutPlayCard(0, 8, ZONE_PLAY, {ATTR_CREATURE, ATTR_MOUNTAIN}, {2, 2, 2}, {1, 0, 0, 0, 1, 0});
  for (int c = 9; c <= 25; ++c) PutPlayCard(0, c, ZONE_LIBRARY, {ATTR_LAND, ATTR_MOUNTAIN});
  for (int c = 1; c <= 5; ++c)
    PutPlayCard(1, c, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {c, c, c}, {c - 1, 0, 0, 0, 0, 1});
  PutPlayCard(1, 6, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {3, 3, 3}, {2, 0, 0, 0, 0, 1});
  for (int c = 7; c <= 9; ++c) PutPlayCard(1, c, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  for (int c = 10; c <= 25; ++c)
    PutPlayCard(1, c, ZONE_LIBRARY, {ATTR_CREATURE, ATTR_FOREST}, {c % 4 + 1, 2, 1},
                {0, 0, 0, 0, 0, 1});
  for (int p = 0; p < 2; ++p)
    for (int c = 1; c <= 25; ++c) {
      players[p].stats[c].curPower = players[p].stats[c].power;
      players[p].stats[c].curToughness = players[p].stats[c].toughness;
    }
  players[0].life = players[1].life = 15;
}

// The unseen cards of Ann's view lie otherwise: Bob's hand and library trade cards and
// numbers, and Ann's library is in another order.
void RearrangeUnseen() {
  for (int c = 1; c <= 5; ++c) {  // Bob's hand cards 1..5 swap places with library cards
    int other = 25 - c;
    std::swap(players[1].zone[c], players[1].zone[other]);
    std::swap(players[1].stats[c].number, players[1].stats[other].number);
  }
  for (int c = 9; c <= 16; ++c)
    std::swap(players[0].stats[c].number, players[0].stats[34 - c].number);
}

TEST(Computer, DealsTheUnseenCardsFromWhatItSeesOnly) {
  MidGame();
  RandomStream stream;
  SeedStream(stream, 42);
  DealUnseenCards(0, stream);
  PlayerRecord dealt[2];
  std::memcpy(dealt, players, sizeof players);

  MidGame();
  RearrangeUnseen();
  SeedStream(stream, 42);
  DealUnseenCards(0, stream);
  EXPECT_EQ(std::memcmp(dealt, players, sizeof players), 0)
      << "the deal depends on how the unseen cards lay";

  // The deal keeps the counts and leaves the public zones and Ann's hand alone.
  MidGame();
  PlayerRecord before[2];
  std::memcpy(before, players, sizeof players);
  int hand = 0, library = 0, moved = 0;
  for (int c = 1; c <= 25; ++c) {
    hand += dealt[1].zone[c] == ZONE_HAND;
    library += dealt[1].zone[c] == ZONE_LIBRARY;
    moved += dealt[1].zone[c] != before[1].zone[c] ||
             dealt[1].stats[c].number != before[1].stats[c].number;
    if (InPlay(before[1].zone[c])) {
      EXPECT_EQ(dealt[1].stats[c].number, c);
    }
    if (before[0].zone[c] != ZONE_LIBRARY) {
      EXPECT_EQ(dealt[0].zone[c], before[0].zone[c]);
      EXPECT_EQ(dealt[0].stats[c].number, before[0].stats[c].number);
    }
  }
  EXPECT_EQ(hand, 5);
  EXPECT_EQ(library, 16);
  EXPECT_GT(moved, 0) << "the deal changed nothing";
}

// Bob's last turn as Ann, at her second turn, saw it end: no land played, three Forests left
// open. His cards 4 and 5 are the only unseen ones those Forests could not pay for.
void SeeBobsTurnEnd() {
  turnCounter = 4;
  players[1].landPlayed = 0;
  ObserveTurnEnd();
}

TEST(Computer, InfersTheHandFromWhatItSawOnly) {
  MidGame();
  SeeBobsTurnEnd();
  ASSERT_TRUE(InferenceHolds(1));
  RandomStream stream;
  SeedStream(stream, 42);
  DealInferredCards(0, stream);
  PlayerRecord dealt[2];
  std::memcpy(dealt, players, sizeof players);

  MidGame();
  RearrangeUnseen();
  SeeBobsTurnEnd();
  SeedStream(stream, 42);
  DealInferredCards(0, stream);
  EXPECT_EQ(std::memcmp(dealt, players, sizeof players), 0)
      << "the inferred deal depends on how the unseen cards lay";

  // A hand of the two cards his open mana could not pay for explains his pass best: over many
  // deals they are in it far more often than a uniform deal puts them there.
  int inferred = 0, uniform = 0;
  for (int seed = 1; seed <= 400; ++seed) {
    for (bool infers : {true, false}) {
      MidGame();
      SeeBobsTurnEnd();
      SeedStream(stream, static_cast<uint64_t>(seed));
      if (infers) {
        DealInferredCards(0, stream);
      } else {
        DealUnseenCards(0, stream);
      }
      int held = (players[1].zone[4] == ZONE_HAND) + (players[1].zone[5] == ZONE_HAND);
      (infers ? inferred : uniform) += held;
    }
  }
  EXPECT_GT(inferred, 2 * uniform);

  // Once he has drawn, the notes no longer tell of his hand.
  MidGame();
  SeeBobsTurnEnd();
  players[1].zone[25] = ZONE_HAND;
  EXPECT_FALSE(InferenceHolds(1));
}

int searchesSeen;

// At every search but the first, once the exchange is under way: the unseen cards lie
// otherwise than the input since the exchange's start would leave them.
void RearrangeAfterTheFirst() {
  if (searchesSeen++ > 0) RearrangeUnseen();
}

// Ann's whole MAIN 1 exchange, played by the computer at level against Bob, who passes. The
// unseen cards are rearranged before it starts (before) or at each of its later decisions
// (during). A level that infers has seen Bob's last turn end.
enum Rearranged { NOT_REARRANGED, REARRANGED_BEFORE, REARRANGED_DURING };
std::string ComputerMainPhase(Rearranged rearranged, ComputerLevel level) {
  MidGame();
  if (rearranged == REARRANGED_BEFORE) RearrangeUnseen();
  if (level.infers) SeeBobsTurnEnd();
  searchesSeen = 0;
  SetSearchWatcher(rearranged == REARRANGED_DURING ? RearrangeAfterTheFirst : nullptr);
  StartSolo(KIND_COMPUTER, KIND_HUMAN, false, kTestThink, 11);
  level.think = kTestThink;
  SetLevelOf(0, level);
  SessionResult r = RunOnConsole(std::string(40, '0'), [] {
    // Continuations play the exchange from its start and are judged once it is over.
    auto exchange = [] {
      ActionMenu(true, 0);
      if (InPlayout()) EndPlayout();
    };
    MarkRestartPoint(exchange);
    exchange();
  });
  ConSetAnswerSource(nullptr);
  SetSearchWatcher(nullptr);
  return r.output;
}

// At normal, and at hard, which deals Bob's hand by what it saw him do.
TEST(Computer, DecidesTheSameWhateverTheUnseenCardsAre) {
  for (const ComputerLevel& level : {kNormalLevel, kHardLevel}) {
    SCOPED_TRACE(level.infers ? "hard" : "normal");
    long before = PlayoutsPlayed();
    long fallenBack = SearchesFallenBack();
    std::string seen = ComputerMainPhase(NOT_REARRANGED, level);
    EXPECT_GE(PlayoutsPlayed() - before, kTestThink) << "it answered without thinking";
    EXPECT_NE(seen.find("Choose Q,E,S,T,C, ,0..9 ->"), std::string::npos);
    EXPECT_TRUE(!level.infers || InferenceHolds(1)) << "the notes of Bob's turn do not tell";
    EXPECT_EQ(ComputerMainPhase(REARRANGED_BEFORE, level), seen);
    // Rearranged at a decision inside the exchange, the continuations (which play the exchange
    // again from its start) still start from the decision as it is, and decide the same.
    EXPECT_EQ(ComputerMainPhase(REARRANGED_DURING, level), seen);
    EXPECT_GT(searchesSeen, 1) << "no later decision was rearranged";
    EXPECT_EQ(SearchesFallenBack(), fallenBack) << "a search could not think";
  }
}

// Ann attacks with a 2/2 and a 3/3; Bob, the computer, has two walls that survive either. A
// wall already blocking is not named again, so the blocking loop cannot run on naming it.
TEST(Computer, NamesEachBlockerOnceAtMost) {
  PlayGame(25, PHASE_BLOCK);
  PutPlayCard(0, 1, ZONE_ATTACK, {ATTR_CREATURE, ATTR_MOUNTAIN}, {2, 2, 2});
  PutPlayCard(0, 2, ZONE_ATTACK, {ATTR_CREATURE, ATTR_MOUNTAIN}, {3, 3, 3});
  PutPlayCard(1, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {0, 5, 2});
  PutPlayCard(1, 2, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {0, 5, 2});
  for (int p = 0; p < 2; ++p)
    for (int c = 1; c <= 25; ++c) {
      players[p].stats[c].curPower = players[p].stats[c].power;
      players[p].stats[c].curToughness = players[p].stats[c].toughness;
    }
  players[0].tapped[1] = players[0].tapped[2] = 1;
  players[0].attackDeclared = 1;
  StartSolo(KIND_HUMAN, KIND_COMPUTER, false, kTestThink, 5);
  SessionResult r = RunOnConsole("", [] {
    // A continuation that has blocked is judged once the damage is dealt.
    auto blocks = [] {
      DeclareBlockers(false, 1);
      SnapshotCombatDamage(true, 0);
      ResolveCombatDamage(true, 0);
      if (InPlayout()) EndPlayout();
    };
    MarkRestartPoint(blocks);
    blocks();
  });
  ConSetAnswerSource(nullptr);
  for (const char* wall : {"Bob Block Creature No#1\n", "Bob Block Creature No#2\n"}) {
    size_t first = r.output.find(wall);
    if (first != std::string::npos) {
      EXPECT_EQ(r.output.find(wall, first + 1), std::string::npos) << wall << r.output;
    }
  }
}

// Bob, the computer, attacks with a 4/1 and a 2/2 flyer; Ann has an untapped 8/8 that would
// block the 4/1, survive and kill it, but cannot block the flyer: only the flyer is sent.
TEST(Computer, SendsNoAttackerIntoABlockerThatSurvivesAndKillsIt) {
  PlayGame(25, PHASE_ATTACK);
  activeIsPlayer0 = false;
  players[1].attackDeclared = 0;
  PutPlayCard(1, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_MOUNTAIN}, {4, 1, 3});
  PutPlayCard(1, 2, ZONE_PLAY, {ATTR_CREATURE, ATTR_FLYING, ATTR_MOUNTAIN}, {2, 2, 2});
  PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {8, 8, 8});
  for (int p = 0; p < 2; ++p)
    for (int c = 1; c <= 2; ++c) {
      players[p].stats[c].curPower = players[p].stats[c].power;
      players[p].stats[c].curToughness = players[p].stats[c].toughness;
    }
  StartSolo(KIND_HUMAN, KIND_COMPUTER, false, kTestThink, 5);
  SessionResult r = RunOnConsole("", [] {
    auto attacks = [] {
      DeclareAttackers(false, 1);
      if (InPlayout()) EndPlayout();
    };
    MarkRestartPoint(attacks);
    attacks();
  });
  ConSetAnswerSource(nullptr);
  EXPECT_EQ(r.output.find("Attack Creature No#1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Attack Creature No#2\n"), std::string::npos) << r.output;
  EXPECT_EQ(players[1].zone[1], ZONE_PLAY);
  EXPECT_EQ(players[1].zone[2], ZONE_ATTACK);
}

// A watched game of two computers, read as a person reads it: no menu key is pressed for
// nothing (a card key whose first card answer is No#0). In this deal a creature that already
// blocked kept its side opening the block again, naming nobody.
TEST(Computer, PressesNoKeyForNothingInAWatchedGame) {
  ScratchFolder folder;
  ProcessResult r =
      RunGame({"--computer=both", "--delay=0", "--seed=600001", "--color=never", "--jobs=2"}, "");
  ASSERT_NE(r.output.find("winnner!!!"), std::string::npos) << "the game did not end";
  std::istringstream lines(r.output);
  std::string line, key;
  int keysForNothing = 0;
  while (std::getline(lines, line)) {
    size_t arrow = line.rfind("->");
    if (line.rfind("Choose ", 0) == 0 && arrow != std::string::npos && arrow + 3 == line.size() &&
        line[arrow + 2] >= '3' && line[arrow + 2] <= '9') {
      key = line.substr(arrow + 2);
      continue;
    }
    size_t number = line.rfind("No#");
    if (number == std::string::npos || key.empty()) continue;
    if (line.substr(number) == "No#0") {
      ++keysForNothing;
      ADD_FAILURE() << "key " << key << " for nothing: " << line;
    }
    key.clear();
  }
  EXPECT_EQ(keysForNothing, 0);
}

// A watched game of the computer against random, run twice by the game binary with one seed:
// it ends with the winner line, and the second run writes the very same bytes.
TEST(Computer, SeededGameAgainstRandomEndsWithAWinnerAndReplaysByteForByte) {
  ScratchFolder folder;  // the automatic saves
  const std::vector<std::string> args = {
      "--players=computer,random", "--seed",       "9", "--think",
      std::to_string(kTestThink),  "--color=never"};
  ProcessResult first = RunGame(args, "");
  // Another number of thinking copies plays the same continuations: the same game.
  std::vector<std::string> otherJobs(args);
  otherJobs.push_back("--jobs=3");
  ProcessResult second = RunGame(otherJobs, "");
  EXPECT_EQ(first.status, 0) << first.errors;
  bool winner = first.output.find(" winner!!!") != std::string::npos ||
                first.output.find(" winnner!!!") != std::string::npos;
  EXPECT_TRUE(winner);
  EXPECT_EQ(first.output.find("Input ended."), std::string::npos) << "a question went unanswered";
  EXPECT_NE(first.output.find("Player 1's name is Computer"), std::string::npos);
  EXPECT_TRUE(first.output == second.output) << "the replay differs";
}

TEST(ComputerOptions, ThinkTakesOneCountOrOneForEachPlayer) {
  int think[2] = {0, 0};
  ASSERT_TRUE(ParseThinkOption("12", think));
  EXPECT_EQ(think[0], 12);
  EXPECT_EQ(think[1], 12);
  ASSERT_TRUE(ParseThinkOption("512,128", think));
  EXPECT_EQ(think[0], 512);
  EXPECT_EQ(think[1], 128);
  ComputerLevel levels[2] = {};
  ASSERT_TRUE(ParseLevelOption("hard", levels));
  EXPECT_EQ(levels[0].think, kHardLevel.think);
  EXPECT_TRUE(levels[0].infers && levels[1].infers);
  ASSERT_TRUE(ParseLevelOption("hard,easy", levels));  // players 0 and 1, or sides A and B
  EXPECT_EQ(levels[0].think, kHardLevel.think);
  EXPECT_EQ(levels[1].think, kEasyLevel.think);
  EXPECT_EQ(levels[1].attackPercent, kEasyLevel.attackPercent);
  EXPECT_FALSE(levels[1].infers);
  for (const char* wrong :
       {"hard,", ",easy", "hard,easy,normal", "har,easy", "hard,easyy", "Hard", "", ",", "16"})
    EXPECT_FALSE(ParseLevelOption(wrong, levels)) << wrong;
  for (const char* wrong : {"", "0", ",", "5,", ",5", "5,0", "1,2,3", "100001", "-3", "7x", "easy"})
    EXPECT_FALSE(ParseThinkOption(wrong, think)) << wrong;
}

TEST(ComputerOptions, WrongValuesAreRefusedWithTheirLine) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--think=0"},
       "vellumar: --think needs a whole number of continuations from 1 to 100000, or two "
       "of them as A,B, not: 0\n"},
      {{"--think", "9,"},
       "vellumar: --think needs a whole number of continuations from 1 to 100000, or "
       "two of them as A,B, not: 9,\n"},
      {{"--level=insane"},
       "vellumar: --level takes easy, normal or hard, or two of them as A,B, not: insane\n"},
      {{"--jobs=0"},
       "vellumar: --jobs needs a whole number of thinking copies from 1 to 16, "
       "not: 0\n"},
      {{"--jobs", "17"},
       "vellumar: --jobs needs a whole number of thinking copies from 1 to "
       "16, not: 17\n"},
      {{"--paired"}, "vellumar: --paired pairs the games of --self-play\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "");
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.errors.substr(0, c.line.size()), c.line);
    EXPECT_EQ(r.output, "");
  }
}

// Paired games play each deal twice, seats swapped; the table says so and gives the intervals.
TEST(ComputerOptions, PairedSelfPlayPlaysEachDealFromBothSeats) {
  ProcessResult r =
      RunGame({"--self-play=8", "--players=greedy,greedy", "--paired", "--seed", "3"}, "");
  EXPECT_EQ(r.status, 0) << r.errors;
  // Greedy chooses without chance: on one deal it plays the same game from either seat, so the
  // seat that wins it wins both, and each side wins one game of every pair.
  EXPECT_NE(r.output.find("A greedy        4     21.5- 78.5%"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("B greedy        4     21.5- 78.5%"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("games 8, draws at the turn limit 0, paired deals won twice by A 0 and "
                          "by B 0,"),
            std::string::npos)
      << r.output;
  ProcessResult plain = RunGame({"--self-play=8", "--players=greedy,greedy", "--seed", "3"}, "");
  EXPECT_EQ(plain.output.find("95% interval"), std::string::npos) << "the plain table changed";
}

}  // namespace
