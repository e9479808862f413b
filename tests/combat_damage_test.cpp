// Combat damage: the snapshot at DECLARE BLOCK and the four damage steps at CLEAR ATTACK, with
// first strike, trample, unblocked damage, gain life and the deaths after the blow.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "combat/combat.h"
#include "core/game_state.h"
#include "support/combat_fixtures.h"
#include "support/session.h"

namespace {

const std::string kSnapshotLines = "\n      [Stack DAMAGE]\n";

std::string Header(const char* text) {
  return std::string(20, ' ') + text + "\n";
}

// The lines written under each step header, and those after the last step (the blow, gains,
// deaths and regenerations).
struct StepLines {
  std::string firstStrikeDefence;
  std::string firstStrikeAttack;
  std::string defence;
  std::string attack;
  std::string after;
};

std::string Resolution(const StepLines& s) {
  return "\n" + Header("[RESOLVE DAMAGE]") + Header("[First strike Defence DAMAGE]") +
         s.firstStrikeDefence + Header("[First strike Attack DAMAGE]") + s.firstStrikeAttack +
         Header("[Defence DAMAGE]") + s.defence + Header("[Attack DAMAGE]") + s.attack + s.after;
}

// Player 0 (Tavrin) attacked; the board is set up, the snapshot taken and the damage dealt.
SessionResult RunCombat(void (*board)()) {
  SetUpBoard(PHASE_DECLARE_BLOCK);
  board();
  players[0].attackDeclared = 1;
  return RunOnConsole("", [] {
    SnapshotCombatDamage(true, 0);
    ResolveCombatDamage(true, 0);
  });
}

// After combat nobody is in it: no attacker or blocker left, no link and no damage on any card
// in Play to Graveyard, and no creature anywhere keeps combat damage.
void ExpectCombatOver() {
  for (int p = 0; p < 2; ++p) {
    for (int c = 1; c <= kBoardDeckSize; ++c) {
      SCOPED_TRACE(testing::Message() << "player " << p << " card " << c);
      EXPECT_NE(players[p].zone[c], ZONE_ATTACK);
      EXPECT_NE(players[p].zone[c], ZONE_BLOCK);
      if (players[p].zone[c] >= ZONE_PLAY && players[p].zone[c] <= ZONE_GRAVEYARD) {
        EXPECT_EQ(players[p].stats[c].target, 0);
      }
      if (HasAttribute(p, c, ATTR_CREATURE)) {
        EXPECT_EQ(players[p].stats[c].combatDamage, 0);
      }
    }
  }
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

struct CombatCase {
  const char* name;
  void (*board)();
  StepLines lines;
  int attackerLife;
  int defenderLife;
  std::vector<std::pair<int, int>> dead;  // (player, display number) in the Graveyard after
  void (*verify)();                       // further checks, or null
};

const std::string kNoLoss = "Tavrin attack 0 damages to Holbreck   20\n";

const CombatCase kCombatCases[] = {
    {"a 3/3 against a 2/2",
     [] {
       PutFighter(0, 2, ZONE_ATTACK, 3, 3);
       PutFighter(1, 5, ZONE_BLOCK, 2, 2);
       LinkBlock(5, 2, true);
     },
     {"", "", "Holbreck  5 do 2 damage to Tavrin  2 = 1.\n",
      "Tavrin  2 do 1 damage to Holbreck  5 = -1.\n", kNoLoss + "Holbreck  5 death.\n"},
     20,
     20,
     {{1, 5}},
     [] { EXPECT_EQ(StatsOf(0, 2).curToughness, 1); }},
    {"a 3/3 trampler against a 2/2",
     [] {
       PutFighter(0, 2, ZONE_ATTACK, 3, 3, {ATTR_TRAMPLE});
       PutFighter(1, 5, ZONE_BLOCK, 2, 2);
       LinkBlock(5, 2, true);
     },
     {"", "", "Holbreck  5 do 2 damage to Tavrin  2 = 1.\n",
      "Tavrin  2 do 1 damage to Holbreck  5 = -1.\n"
      "Tavrin  2 trample 1 damage to Holbreck        20\n",
      "Tavrin attack 1 damages to Holbreck   19\n"
      "Holbreck  5 death.\n"},
     20,
     19,
     {{1, 5}},
     nullptr},
    {"two unblocked attackers make one blow",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 2, 2);
       PutFighter(0, 3, ZONE_ATTACK, 4, 1);
     },
     {"", "", "",
      "Tavrin  1 do 2 damage to Holbreck\n"
      "Tavrin  3 do 4 damage to Holbreck\n",
      "Tavrin attack 6 damages to Holbreck   14\n"},
     20,
     14,
     {},
     nullptr},
    {"a first striker kills its blocker before it strikes back",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 2, 2, {ATTR_FIRST_STRIKE});
       PutFighter(1, 4, ZONE_BLOCK, 2, 2);
       LinkBlock(4, 1, true);
     },
     {"", "Tavrin  1 do 0 first strike damage to Holbreck  4 = 0.\n", "", "",
      kNoLoss + "Holbreck  4 death.\n"},
     20,
     20,
     {{1, 4}},
     [] { EXPECT_EQ(StatsOf(0, 1).curToughness, 2); }},
    {"a first-strike trampler hits its blocker twice",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 3, 3, {ATTR_FIRST_STRIKE, ATTR_TRAMPLE});
       PutFighter(1, 4, ZONE_BLOCK, 2, 2);
       LinkBlock(4, 1, true);
     },
     {"", "Tavrin  1 do 1 first strike damage to Holbreck  4 = -1.\n", "",
      "Tavrin  1 do 2 damage to Holbreck  4 = -2.\n"
      "Tavrin  1 trample 2 damage to Holbreck        20\n",
      "Tavrin attack 2 damages to Holbreck   18\n"
      "Holbreck  4 death.\n"},
     20,
     18,
     {{1, 4}},
     nullptr},
    {"a first-strike blocker strikes twice and the attacker never strikes",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 3, 2);
       PutFighter(1, 4, ZONE_BLOCK, 2, 2, {ATTR_FIRST_STRIKE});
       LinkBlock(4, 1, true);
     },
     {"Holbreck  4 do 2 first strike damage to Tavrin  1 = 0.\n", "",
      "Holbreck  4 do 2 damage to Tavrin  1 = -2.\n", "", kNoLoss + "Tavrin  1 death.\n"},
     20,
     20,
     {{0, 1}},
     [] { EXPECT_EQ(StatsOf(1, 4).curToughness, 2); }},
    {"two blockers on a 5/5, the chosen one first",
     [] {
       PutFighter(0, 2, ZONE_ATTACK, 5, 5);
       PutFighter(1, 7, ZONE_BLOCK, 2, 2);
       PutFighter(1, 3, ZONE_BLOCK, 3, 3);
       LinkBlock(7, 2, true);
       LinkBlock(3, 2, false);
     },
     {"", "",
      "Holbreck  3 do 3 damage to Tavrin  2 = 2.\n"
      "Holbreck  7 do 2 damage to Tavrin  2 = 0.\n",
      "Tavrin  2 do 3 damage to Holbreck  7 = -3.\n"
      "Tavrin  2 do 0 damage to Holbreck  3 = 0.\n",
      kNoLoss + "Tavrin  2 death.\nHolbreck  3 death.\nHolbreck  7 death.\n"},
     20,
     20,
     {{0, 2}, {1, 3}, {1, 7}},
     nullptr},
    {"a dying attacker still gains its power and bonus",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 2, 2, {ATTR_GAIN_LIFE});
       StatsOf(0, 1).powerBonus = 1;
       StatsOf(0, 1).curPower = 3;
       PutFighter(1, 4, ZONE_BLOCK, 3, 3);
       LinkBlock(4, 1, true);
     },
     {"", "", "Holbreck  4 do 3 damage to Tavrin  1 = -1.\n",
      "Tavrin  1 do 0 damage to Holbreck  4 = 0.\n",
      kNoLoss + "Tavrin  1. gain life 3 damage to 23.\nTavrin  1 death.\nHolbreck  4 death.\n"},
     23,
     20,
     {{0, 1}, {1, 4}},
     nullptr},
    {"a linked blocker gains for the defender, one in Play does not",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 1, 1);
       PutFighter(1, 4, ZONE_BLOCK, 1, 3, {ATTR_GAIN_LIFE});
       PutFighter(1, 6, ZONE_PLAY, 2, 2, {ATTR_GAIN_LIFE});
       LinkBlock(4, 1, true);
     },
     {"", "", "Holbreck  4 do 1 damage to Tavrin  1 = 0.\n",
      "Tavrin  1 do 0 damage to Holbreck  4 = 2.\n",
      kNoLoss + "Tavrin  1 death.\nHolbreck  4. gain life 1 damage to 21.\n"},
     20,
     21,
     {{0, 1}},
     nullptr},
    {"no gain once the owner's life is gone",
     [] {
       players[0].life = 0;
       PutFighter(0, 1, ZONE_ATTACK, 2, 2, {ATTR_GAIN_LIFE});
     },
     {"", "", "", "Tavrin  1 do 2 damage to Holbreck\n",
      "Tavrin attack 2 damages to Holbreck   18\n"},
     0,
     18,
     {},
     nullptr},
    {"a shielded blocker regenerates out of the block",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 3, 3);
       PutFighter(1, 4, ZONE_BLOCK, 2, 2, {ATTR_SHIELD});
       LinkBlock(4, 1, true);
     },
     {"", "", "Holbreck  4 do 2 damage to Tavrin  1 = 1.\n",
      "Tavrin  1 do 1 damage to Holbreck  4 = -1.\n", kNoLoss + "Holbreck  4 regenerate.\n"},
     20,
     20,
     {},
     [] {
       int c = BoardCard(4);
       EXPECT_EQ(players[1].zone[c], ZONE_PLAY);
       EXPECT_EQ(players[1].tapped[c], 1);
       EXPECT_EQ(players[1].stats[c].curToughness, 2);
       EXPECT_FALSE(HasAttribute(1, c, ATTR_SHIELD));
     }},
    // A spell of the defender whose target happens to be the attacker's number blocks
    // nothing; one waiting on the stack keeps its target, one in the Graveyard loses it.
    {"spells naming the attacker are no blockers",
     [] {
       PutFighter(0, 2, ZONE_ATTACK, 3, 3);
       PutFighter(1, 5, ZONE_BLOCK, 2, 2);
       LinkBlock(5, 2, true);
       PutCard(1, BoardCard(6), 6, ZONE_STACK, {ATTR_INSTANT, ATTR_DAMAGE});
       WaitOnStack(1, 6);
       PutCard(1, BoardCard(8), 8, ZONE_GRAVEYARD, {ATTR_INSTANT, ATTR_DAMAGE});
       StatsOf(1, 6).target = 2;
       StatsOf(1, 8).target = 2;
     },
     {"", "", "Holbreck  5 do 2 damage to Tavrin  2 = 1.\n",
      "Tavrin  2 do 1 damage to Holbreck  5 = -1.\n", kNoLoss + "Holbreck  5 death.\n"},
     20,
     20,
     {{1, 5}},
     [] {
       EXPECT_EQ(StatsOf(1, 6).target, 2);
       EXPECT_EQ(StatsOf(1, 6).curToughness, 0);
       EXPECT_EQ(StatsOf(1, 8).curToughness, 0);
       EXPECT_EQ(StatsOf(1, 8).target, 0);
     }},
    // Links that name no card: a blocker linked to 0, an attacker whose first blocker is
    // outside the deck (its other blocker is still hit and it still tramples), and an attacker
    // linked below 0, which deals nothing at all. Card slots 0 and beyond the deck stay clean.
    {"links that name no card deal nothing",
     [] {
       PutFighter(0, 2, ZONE_ATTACK, 3, 3, {ATTR_TRAMPLE});
       PutFighter(0, 3, ZONE_ATTACK, 2, 2);
       PutFighter(1, 4, ZONE_BLOCK, 2, 2);
       PutFighter(1, 5, ZONE_BLOCK, 2, 2);
       LinkBlock(5, 2, false);
       StatsOf(0, 2).target = 12;
       StatsOf(0, 3).target = -1;
     },
     {"", "", "Holbreck  5 do 2 damage to Tavrin  2 = 1.\n",
      "Tavrin  2 do 1 damage to Holbreck  5 = -1.\n"
      "Tavrin  2 trample 1 damage to Holbreck        20\n",
      "Tavrin attack 1 damages to Holbreck   19\n"
      "Holbreck  5 death.\n"},
     20,
     19,
     {{1, 5}},
     [] {
       const CardStats none{};
       for (int p = 0; p < 2; ++p) {
         for (int c : {0, kBoardDeckSize + 1}) {
           EXPECT_EQ(std::memcmp(&players[p].stats[c], &none, sizeof none), 0) << p << c;
         }
       }
       EXPECT_EQ(StatsOf(1, 4).curToughness, 2);
     }},
    // A 120-power first-striking trampler: the second hit takes its blocker from -115 further
    // down; it stays at the bottom instead of wrapping back to life, and the damage left stays
    // at the top instead of wrapping below 0.
    {"toughness far below 0 does not wrap",
     [] {
       PutFighter(0, 1, ZONE_ATTACK, 120, 5, {ATTR_FIRST_STRIKE, ATTR_TRAMPLE});
       PutFighter(1, 4, ZONE_BLOCK, 5, 5);
       LinkBlock(4, 1, true);
     },
     {"", "Tavrin  1 do 115 first strike damage to Holbreck  4 = -115.\n", "",
      "Tavrin  1 do 127 damage to Holbreck  4 = -128.\n"
      "Tavrin  1 trample 127 damage to Holbreck        20\n",
      "Tavrin attack 127 damages to Holbreck -107\n"
      "Holbreck  4 death.\n"},
     20,
     -107,
     {{1, 4}},
     nullptr},
};

// The case's name in letters and digits only, as test names must be.
std::string CaseName(const ::testing::TestParamInfo<CombatCase>& param) {
  std::string name;
  for (const char* s = param.param.name; *s != '\0'; ++s) {
    if (std::isalnum(static_cast<unsigned char>(*s))) name += *s;
  }
  return name;
}

class CombatDamageTable : public ::testing::TestWithParam<CombatCase> {};

TEST_P(CombatDamageTable, DealsTheDamageLineByLine) {
  const CombatCase& t = GetParam();
  SessionResult run = RunCombat(t.board);
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.output, kSnapshotLines + Resolution(t.lines));
  EXPECT_EQ(players[0].life, t.attackerLife);
  EXPECT_EQ(players[1].life, t.defenderLife);
  for (const auto& [p, n] : t.dead) {
    int c = BoardCard(n);
    EXPECT_EQ(players[p].zone[c], ZONE_GRAVEYARD) << "player " << p << " number " << n;
    EXPECT_TRUE(HasAttribute(p, c, ATTR_DEATH));
  }
  ExpectCombatOver();
  if (t.verify != nullptr) t.verify();
}

INSTANTIATE_TEST_SUITE_P(Combat, CombatDamageTable, ::testing::ValuesIn(kCombatCases), CaseName);

// The damage recorded at DECLARE BLOCK is what is dealt: a pump after it changes nothing, and
// an attacker sent back to the hand since still deals its damage, once. The second call of the
// turn (the C key, then CLEAR ATTACK) finds no damage left and deals 0.
TEST(CombatDamage, DealsTheSnapshotOnceEvenAfterLeavingCombat) {
  SetUpBoard(PHASE_DECLARE_BLOCK);
  PutFighter(0, 1, ZONE_ATTACK, 2, 2);
  PutFighter(0, 3, ZONE_ATTACK, 2, 2);
  players[0].attackDeclared = 1;
  SessionResult run = RunOnConsole("", [] {
    SnapshotCombatDamage(true, 0);
    StatsOf(0, 1).curPower = 5;
    players[0].zone[BoardCard(3)] = ZONE_HAND;
    ResolveCombatDamage(true, 0);
    ResolveCombatDamage(true, 0);
  });
  EXPECT_EQ(run.output,
            kSnapshotLines +
                Resolution({"", "", "",
                            "Tavrin  1 do 2 damage to Holbreck\n"
                            "Tavrin  3 do 2 damage to Holbreck\n",
                            "Tavrin attack 4 damages to Holbreck   16\n"}) +
                Resolution({"", "", "", "", "Tavrin attack 0 damages to Holbreck   16\n"}));
  EXPECT_EQ(players[1].life, 16);
  EXPECT_EQ(players[0].zone[BoardCard(1)], ZONE_PLAY);
  EXPECT_EQ(players[0].tapped[BoardCard(1)], 0);  // the board's attackers were never tapped
  ExpectCombatOver();
}

// The snapshot takes current power, and only from creatures in combat.
TEST(CombatDamage, SnapshotRecordsCurrentPowerOfCombatantsOnly) {
  SetUpBoard(PHASE_DECLARE_BLOCK);
  PutFighter(0, 1, ZONE_ATTACK, 2, 2);
  StatsOf(0, 1).curPower = 4;
  PutFighter(0, 2, ZONE_PLAY, 3, 3);
  PutFighter(1, 4, ZONE_BLOCK, 1, 1);
  PutFighter(1, 5, ZONE_PLAY, 6, 6);
  LinkBlock(4, 1, true);
  SessionResult run = RunOnConsole("", [] { SnapshotCombatDamage(true, 0); });
  EXPECT_EQ(run.output, kSnapshotLines);
  EXPECT_EQ(StatsOf(0, 1).combatDamage, 4);
  EXPECT_EQ(StatsOf(0, 2).combatDamage, 0);
  EXPECT_EQ(StatsOf(1, 4).combatDamage, 1);
  EXPECT_EQ(StatsOf(1, 5).combatDamage, 0);
}

// On player 1's turn the roles swap: player 1 attacks with the inverted flag.
TEST(CombatDamage, PlayerOneAttacksOnHisTurn) {
  SetUpBoard(PHASE_DECLARE_BLOCK);
  activeIsPlayer0 = false;
  PutFighter(1, 2, ZONE_ATTACK, 3, 3);
  PutFighter(0, 6, ZONE_BLOCK, 1, 1);
  players[0].stats[BoardCard(6)].target = 2;
  StatsOf(1, 2).target = 6;
  PutFighter(1, 7, ZONE_ATTACK, 1, 1);
  SessionResult run = RunOnConsole("", [] {
    SnapshotCombatDamage(false, 1);
    ResolveCombatDamage(false, 1);
  });
  EXPECT_EQ(run.output,
            kSnapshotLines + Resolution({"", "", "Tavrin  6 do 1 damage to Holbreck  2 = 2.\n",
                                         "Holbreck  2 do 2 damage to Tavrin  6 = -2.\n"
                                         "Holbreck  7 do 1 damage to Tavrin\n",
                                         "Holbreck attack 1 damages to Tavrin   19\n"
                                         "Tavrin  6 death.\n"}));
  EXPECT_EQ(players[0].life, 19);
  ExpectCombatOver();
}

// A blocker whose skill is still on the stack when combat is dealt (the C key) comes back to
// Play afterwards, not into a block that is over.
TEST(CombatDamage, ACombatantOnTheStackReturnsToPlay) {
  SetUpBoard(PHASE_CLEAR_ATTACK);
  PutFighter(0, 1, ZONE_ATTACK, 1, 3);
  PutFighter(1, 4, ZONE_BLOCK, 2, 2);
  LinkBlock(4, 1, true);
  RunOnConsole("", [] {
    SnapshotCombatDamage(true, 0);
    int c = BoardCard(4);
    players[1].previousZone[c] = ZONE_BLOCK;
    players[1].zone[c] = ZONE_STACK;
    players[1].tapped[c] = 1;
    ResolveCombatDamage(true, 0);
  });
  int c = BoardCard(4);
  EXPECT_EQ(StatsOf(0, 1).curToughness, 1);  // its recorded damage was still dealt
  EXPECT_EQ(players[1].zone[c], ZONE_STACK);
  EXPECT_EQ(players[1].previousZone[c], ZONE_PLAY);
  EXPECT_EQ(players[1].stats[c].target, 0);
  EXPECT_EQ(players[1].stats[c].combatDamage, 0);
}

}  // namespace
