// Declaring attackers and blockers: the attack permission and its phase jump, the attacker and
// blocker tests, several blockers on one attacker with the attacking player's choice, and
// moving a blocker to another attacker.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "combat/combat.h"
#include "core/game_state.h"
#include "support/combat_fixtures.h"
#include "support/session.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

const std::string kIllegalTarget = std::string(20, ' ') + "Illegal Target!\n";

// ---- Attacking ---------------------------------------------------------------------------

// Tavrin's creatures in Play: 2 a ready 2/2, 3 a sick 1/1, 5 a 3/1 that attacks without
// tapping, 7 a tapped 2/2. Number 9 is a land in the Library.
void AttackBoard(int phase) {
  SetUpBoard(phase);
  PutFighter(0, 2, ZONE_PLAY, 2, 2);
  PutFighter(0, 3, ZONE_PLAY, 1, 1, {ATTR_SICKNESS});
  PutFighter(0, 5, ZONE_PLAY, 3, 1, {ATTR_ATTACK_NO_TAP});
  PutFighter(0, 7, ZONE_PLAY, 2, 2);
  players[0].tapped[BoardCard(7)] = 1;
}

const std::string kAskAttacker = "0. Nothing to do\nTavrin Attack Creature No#";
const char* const kReady2 = "  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Untap] target=[0] P/T(2/2)";

TEST(DeclareAttackers, SendsReadyCreaturesIntoTheAttack) {
  AttackBoard(PHASE_MAIN1);
  std::string keys =
      "2\n"   // the ready 2/2 attacks
      "2\n"   // it is attacking already: refused
      "5\n"   // the 3/1 attacks and stays untapped
      "0\n";  // done
  SessionResult run = RunOnConsole(keys, [] { DeclareAttackers(true, 0); });
  const std::string refused =
      "Can't do that. Creature not in play, not creature, tap, or sickness.\n";
  const std::string afterFirst =
      CreatureListing("Play",
                      {"  3 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                       "  5 [  2]Creature  Cost( 0-) P/T( 3/ 1) [attack don't tap]  [Untap] "
                       "target=[0] P/T(3/1)",
                       "-  7 [  3]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Attack",
                      {"-  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      kAskAttacker;
  EXPECT_EQ(
      run.output,
      CreatureListing(
          "Play", {kReady2, "  3 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                   "  5 [  3]Creature  Cost( 0-) P/T( 3/ 1) [attack don't tap]  [Untap] target=[0] "
                   "P/T(3/1)",
                   "-  7 [  4]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
          CreatureListing("Attack") + kAskAttacker + afterFirst + refused + afterFirst +
          CreatureListing(
              "Play", {"  3 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                       "-  7 [  2]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
          CreatureListing("Attack",
                          {"-  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)",
                           "  5 [  2]Creature  Cost( 0-) P/T( 3/ 1) [attack don't tap]  [Untap] "
                           "target=[0] P/T(3/1)"}) +
          kAskAttacker);
  EXPECT_EQ(currentPhase, PHASE_ATTACK);  // an attack from MAIN 1 moves the turn on
  EXPECT_EQ(players[0].attackDeclared, 1);
  EXPECT_EQ(players[0].hasActed, 1);
  EXPECT_EQ(players[0].zone[BoardCard(2)], ZONE_ATTACK);
  EXPECT_EQ(players[0].tapped[BoardCard(2)], 1);
  EXPECT_EQ(players[0].zone[BoardCard(5)], ZONE_ATTACK);
  EXPECT_EQ(players[0].tapped[BoardCard(5)], 0);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// One refused answer, then 0: the refusal line (none for a negative number) between two
// identical passes, and nothing changed.
struct RefusedAttacker {
  const char* keys;
  const char* line;
};

class DeclareAttackersRefusal : public ::testing::TestWithParam<RefusedAttacker> {};

TEST_P(DeclareAttackersRefusal, WritesTheLineAndChangesNothing) {
  AttackBoard(PHASE_ATTACK);
  SessionResult run = RunOnConsole(GetParam().keys, [] { DeclareAttackers(true, 0); });
  std::string pass =
      CreatureListing(
          "Play", {kReady2, "  3 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                   "  5 [  3]Creature  Cost( 0-) P/T( 3/ 1) [attack don't tap]  [Untap] target=[0] "
                   "P/T(3/1)",
                   "-  7 [  4]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Attack") + kAskAttacker;
  EXPECT_EQ(run.output, pass + GetParam().line + pass);
  EXPECT_EQ(players[0].attackDeclared, 0);
  EXPECT_EQ(players[0].hasActed, 0);
  for (int n : {2, 3, 5, 7}) EXPECT_EQ(players[0].zone[BoardCard(n)], ZONE_PLAY) << n;
}

const char* const kNotAnAttacker =
    "Can't do that. Creature not in play, not creature, tap, or sickness.\n";
INSTANTIATE_TEST_SUITE_P(Answers, DeclareAttackersRefusal,
                         ::testing::Values(RefusedAttacker{"3\n0\n", kNotAnAttacker},   // sick
                                           RefusedAttacker{"7\n0\n", kNotAnAttacker},   // tapped
                                           RefusedAttacker{"9\n0\n", kNotAnAttacker},   // a land
                                           RefusedAttacker{"11\n0\n", kNotAnAttacker},  // no card
                                           RefusedAttacker{"-4\n0\n", ""}));

// Who may declare: the active player once per turn, anyone in DECLARE ATTACK. MAIN 1 becomes
// ATTACK before anything is tested, even for a refused caller.
struct Permission {
  int phase;
  bool callerIsPlayer0;
  int attackDeclared;  // the caller's flag
  bool asked;          // the prompt is shown
  int phaseAfter;
};

class DeclareAttackersPermission : public ::testing::TestWithParam<Permission> {};

TEST_P(DeclareAttackersPermission, AsksOnlyWhenAllowed) {
  const Permission& t = GetParam();
  AttackBoard(t.phase);
  int caller = t.callerIsPlayer0 ? 0 : 1;
  players[caller].attackDeclared = static_cast<uint8_t>(t.attackDeclared);
  SessionResult run = RunOnConsole("0\n", [&] { DeclareAttackers(t.callerIsPlayer0, caller); });
  std::string prompt = std::string(caller == 0 ? "Tavrin" : "Holbreck") + " Attack Creature No#";
  if (t.asked) {
    EXPECT_TRUE(EndsWith(run.output, "0. Nothing to do\n" + prompt)) << run.output;
  } else {
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(currentPhase, t.phaseAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, DeclareAttackersPermission,
    ::testing::Values(Permission{PHASE_MAIN1, true, 0, true, PHASE_ATTACK},
                      Permission{PHASE_MAIN1, false, 0, false, PHASE_ATTACK},  // the defender
                      Permission{PHASE_ATTACK, true, 1, false, PHASE_ATTACK},  // second time
                      Permission{PHASE_MAIN2, true, 0, true, PHASE_MAIN2},
                      Permission{PHASE_DECLARE_ATTACK, true, 1, true, PHASE_DECLARE_ATTACK},
                      Permission{PHASE_DECLARE_ATTACK, false, 1, true, PHASE_DECLARE_ATTACK}));

// ---- Blocking ----------------------------------------------------------------------------

// Tavrin attacks with 2 (a 2/2), 4 (a flying 2/2) and 6 (a 3/3 that can't be blocked); his 8
// stays in Play. Holbreck's creatures in Play: 1 a 1/1, 3 a flying 2/2, 5 a sick 1/1, 7 a
// tapped 2/2.
void BlockBoard(int phase) {
  SetUpBoard(phase);
  players[0].attackDeclared = 1;
  PutFighter(0, 2, ZONE_ATTACK, 2, 2);
  PutFighter(0, 4, ZONE_ATTACK, 2, 2, {ATTR_FLYING});
  PutFighter(0, 6, ZONE_ATTACK, 3, 3, {ATTR_CANT_BE_BLOCKED});
  PutFighter(0, 8, ZONE_PLAY, 1, 1);
  for (int n : {2, 4, 6}) players[0].tapped[BoardCard(n)] = 1;
  PutFighter(1, 1, ZONE_PLAY, 1, 1);
  PutFighter(1, 3, ZONE_PLAY, 2, 2, {ATTR_FLYING});
  PutFighter(1, 5, ZONE_PLAY, 1, 1, {ATTR_SICKNESS});
  PutFighter(1, 7, ZONE_PLAY, 2, 2);
  players[1].tapped[BoardCard(7)] = 1;
}

void Block() {
  DeclareBlockers(false, 1);
}

const std::string kAskBlocker = "0. Nothing to do\nHolbreck Block Creature No#";

std::string AskTarget(int m) {
  return "0. Nothing to do\nHolbreck" + Pad(std::to_string(m), 3) + " Block to attack Creature No#";
}

TEST(DeclareBlockers, BlocksWithTheAttackersChoiceOfTheFirstBlocker) {
  BlockBoard(PHASE_BLOCK);
  std::string keys =
      "1\n"   // Holbreck's 1/1 blocks
      "2\n"   // Tavrin's 2/2
      "3\n"   // his flyer blocks
      "4\n"   // Tavrin's flyer
      "5\n"   // his sick 1/1 blocks
      "2\n"   // the 2/2 too: Tavrin chooses whom it fights first
      "5\n"   // the sick 1/1
      "0\n";  // no more blockers: refused, and the end
  SessionResult run = RunOnConsole(keys, Block);
  const char* sick = "  5 [  3]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)";
  const char* tapped = "-  7 [  4]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)";
  const char* blocking1 = "  1 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[2] P/T(1/1)";
  const char* blocking3 =
      "  3 [  2]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Untap] target=[4] P/T(2/2)";
  const char* flyer =
      "-  4 [  2]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Tap] target=[0] P/T(2/2)";
  const char* unblockable =
      "-  6 [  3]Creature  Cost( 0-) P/T( 3/ 3) [can't be block]  [Tap] target=[0] P/T(3/3)";
  std::string expected =
      // first blocker
      CreatureListing(
          "Play", {"  1 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                   "  3 [  2]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Untap] target=[0] P/T(2/2)",
                   sick, tapped}) +
      CreatureListing("Block") + kAskBlocker +
      CreatureListing(
          "Attack", {"-  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)", flyer,
                     unblockable}) +
      AskTarget(1) +
      // the flyer
      CreatureListing(
          "Play", {"  3 [  1]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Untap] target=[0] P/T(2/2)",
                   "  5 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                   "-  7 [  3]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Block", {blocking1}) + kAskBlocker +
      CreatureListing(
          "Attack", {"-  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[1] P/T(2/2)", flyer,
                     unblockable}) +
      AskTarget(3) +
      // the sick 1/1 joins the 1/1 in front of the 2/2
      CreatureListing("Play",
                      {"  5 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(1/1)",
                       "-  7 [  2]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Block", {blocking1, blocking3}) + kAskBlocker +
      CreatureListing(
          "Attack", {"-  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[1] P/T(2/2)",
                     "-  4 [  2]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Tap] target=[3] P/T(2/2)",
                     unblockable}) +
      AskTarget(5) +
      CreatureListing("Block",
                      {blocking1, blocking3,
                       "  5 [  3]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[2] P/T(1/1)"}) +
      "0. Nothing to do\nTavrin Attack to block Creature No#" +
      // done
      CreatureListing("Play",
                      {"-  7 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Block",
                      {blocking1, blocking3,
                       "  5 [  3]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[2] P/T(1/1)"}) +
      kAskBlocker + "Can't do that.\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(StatsOf(0, 2).target, 5);
  EXPECT_EQ(StatsOf(0, 4).target, 3);
  EXPECT_EQ(StatsOf(0, 6).target, 0);
  for (int n : {1, 3, 5}) {
    EXPECT_EQ(players[1].zone[BoardCard(n)], ZONE_BLOCK) << n;
    EXPECT_EQ(players[1].tapped[BoardCard(n)], 0) << n;
  }
  EXPECT_EQ(players[1].hasActed, 1);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Refused blockers ("Can't do that.", also for 0) and refused attackers ("Illegal Target!"
// after 20 blanks): the loop goes on while the blocker's number was not 0, and nothing moves.
struct RefusedBlock {
  const char* keys;
  int cantDoThat;
  int illegalTarget;
};

class DeclareBlockersRefusal : public ::testing::TestWithParam<RefusedBlock> {};

TEST_P(DeclareBlockersRefusal, RefusesAndChangesNothing) {
  BlockBoard(PHASE_DECLARE_BLOCK);
  SessionResult run = RunOnConsole(GetParam().keys, Block);
  EXPECT_EQ(Count(run.output, "No#Can't do that.\n"), GetParam().cantDoThat);
  EXPECT_EQ(Count(run.output, "No#" + kIllegalTarget), GetParam().illegalTarget);
  EXPECT_TRUE(EndsWith(run.output, kAskBlocker + "Can't do that.\n"));
  for (int n : {1, 3, 5, 7}) {
    EXPECT_EQ(players[1].zone[BoardCard(n)], ZONE_PLAY) << n;
    EXPECT_EQ(StatsOf(1, n).target, 0) << n;
  }
  for (int n : {2, 4, 6}) EXPECT_EQ(StatsOf(0, n).target, 0) << n;
  EXPECT_EQ(players[1].hasActed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeclareBlockersRefusal,
    ::testing::Values(RefusedBlock{"0\n", 1, 0}, RefusedBlock{"7\n0\n", 2, 0},  // a tapped creature
                      RefusedBlock{"9\n0\n", 2, 0},       // a land in the Library
                      RefusedBlock{"1\n4\n0\n", 1, 1},    // a non-flyer against a flyer
                      RefusedBlock{"3\n6\n0\n", 1, 1},    // a flyer against "can't be block"
                      RefusedBlock{"1\n8\n0\n", 1, 1},    // a creature that is not attacking
                      RefusedBlock{"1\n0\n0\n", 1, 1}));  // no attacker: the loop goes on

// A flyer may block an attacker without flying.
TEST(DeclareBlockers, AFlyerBlocksAGroundAttacker) {
  BlockBoard(PHASE_BLOCK);
  RunOnConsole("3\n2\n0\n", Block);
  EXPECT_EQ(StatsOf(1, 3).target, 2);
  EXPECT_EQ(StatsOf(0, 2).target, 3);
}

struct BlockTiming {
  int phase;
  int attackerFlag;
  bool allowed;
};

class DeclareBlockersTiming : public ::testing::TestWithParam<BlockTiming> {};

TEST_P(DeclareBlockersTiming, BlocksOnlyAnAttackInTheBlockPhases) {
  BlockBoard(GetParam().phase);
  players[0].attackDeclared = static_cast<uint8_t>(GetParam().attackerFlag);
  SessionResult run = RunOnConsole("0\n", Block);
  if (GetParam().allowed) {
    EXPECT_TRUE(EndsWith(run.output, kAskBlocker + "Can't do that.\n")) << run.output;
  } else {
    EXPECT_EQ(run.output, "Can't block now.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, DeclareBlockersTiming,
                         ::testing::Values(BlockTiming{PHASE_BLOCK, 1, true},
                                           BlockTiming{PHASE_DECLARE_BLOCK, 1, true},
                                           BlockTiming{PHASE_BLOCK, 0, false},
                                           BlockTiming{PHASE_ATTACK, 1, false},
                                           BlockTiming{PHASE_CLEAR_ATTACK, 1, false}));

// The attacking player's answer when a second blocker meets the 2/2 (whose first blocker is
// the 1/1): a blocker of this attacker becomes its first, anything else keeps the 1/1, 0 also
// ends the blocking, and a negative answer ends the program with nothing more written.
struct FirstBlockerAnswer {
  const char* answer;
  int firstBlocker;
  bool loopGoesOn;
  int exitCode;
};

class FirstBlockerChoice : public ::testing::TestWithParam<FirstBlockerAnswer> {};

TEST_P(FirstBlockerChoice, KeepsOrMovesTheFirstBlocker) {
  const FirstBlockerAnswer& t = GetParam();
  BlockBoard(PHASE_BLOCK);
  players[1].zone[BoardCard(1)] = ZONE_BLOCK;
  LinkBlock(1, 2, true);
  std::string keys = std::string("5\n") +  // the sick 1/1 blocks
                     "2\n" +               // the 2/2, which has a blocker already
                     t.answer + "\n" +     // Tavrin's choice
                     "0\n";                // done, when still asked
  SessionResult run = RunOnConsole(keys, Block);
  std::string choice = "0. Nothing to do\nTavrin Attack to block Creature No#";
  // After a positive answer one more pass comes, which the 0 ends.
  const char* blocking1 = "  1 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[2] P/T(1/1)";
  const char* blocking5 = "  5 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[2] P/T(1/1)";
  std::string lastPass =
      CreatureListing(
          "Play", {"  3 [  1]Creature  Cost( 0-) P/T( 2/ 2) [flying]  [Untap] target=[0] P/T(2/2)",
                   "-  7 [  2]Creature  Cost( 0-) P/T( 2/ 2)   [Tap] target=[0] P/T(2/2)"}) +
      CreatureListing("Block", {blocking1, blocking5}) + kAskBlocker + "Can't do that.\n";
  std::string tail = CreatureListing("Block", {blocking1, blocking5}) + choice;
  if (t.loopGoesOn) tail += lastPass;
  EXPECT_TRUE(EndsWith(run.output, tail)) << run.output;
  EXPECT_EQ(run.exitCode, t.exitCode);
  EXPECT_EQ(StatsOf(0, 2).target, t.firstBlocker);
  EXPECT_EQ(StatsOf(1, 5).target, 2);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

INSTANTIATE_TEST_SUITE_P(Answers, FirstBlockerChoice,
                         ::testing::Values(FirstBlockerAnswer{"1", 1, true, -1},
                                           FirstBlockerAnswer{"5", 5, true, -1},
                                           FirstBlockerAnswer{"3", 1, true, -1},  // in Play
                                           FirstBlockerAnswer{"9", 1, true, -1},  // a land
                                           FirstBlockerAnswer{"0", 1, false, -1},
                                           FirstBlockerAnswer{"-1", 1, false, 1}));

// A blocker moved to another attacker unblocks the old one. The attacking player's spell that
// waits on the stack with the blocker's number as its target keeps it.
TEST(DeclareBlockers, MovingABlockerUnblocksItsOldAttacker) {
  BlockBoard(PHASE_BLOCK);
  PutFighter(0, 8, ZONE_ATTACK, 1, 1);
  players[1].zone[BoardCard(1)] = ZONE_BLOCK;
  LinkBlock(1, 2, true);
  PutCard(0, BoardCard(9), 9, ZONE_STACK, {ATTR_INSTANT, ATTR_DAMAGE});
  WaitOnStack(0, 9);
  StatsOf(0, 9).target = 1;
  std::string keys =
      "1\n"   // the blocking 1/1 again
      "8\n"   // now in front of Tavrin's 1/1
      "0\n";  // done
  RunOnConsole(keys, Block);
  EXPECT_EQ(StatsOf(1, 1).target, 8);
  EXPECT_EQ(StatsOf(0, 8).target, 1);
  EXPECT_EQ(StatsOf(0, 2).target, 0);
  EXPECT_EQ(StatsOf(0, 9).target, 1);
  EXPECT_EQ(players[1].zone[BoardCard(1)], ZONE_BLOCK);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// The blocker's side is written in player 1's colour and the attackers in player 0's, on
// either player's turn (light blue 94, light green 92).
TEST(DeclareBlockers, ColoursStayWithTheSeatNotThePlayer) {
  for (int attacker = 0; attacker < 2; ++attacker) {
    SCOPED_TRACE(attacker);
    int blocker = 1 - attacker;
    SetUpBoard(PHASE_BLOCK);
    activeIsPlayer0 = attacker == 0;
    players[attacker].attackDeclared = 1;
    PutFighter(attacker, 2, ZONE_ATTACK, 2, 2);
    PutFighter(blocker, 1, ZONE_PLAY, 1, 1);
    PutFighter(blocker, 5, ZONE_BLOCK, 1, 1);
    players[blocker].stats[BoardCard(5)].target = 2;
    players[attacker].stats[BoardCard(2)].target = 5;
    std::string keys =
        "1\n"   // a second blocker for the 2/2
        "2\n"   // the 2/2
        "1\n";  // the attacker picks it first
    SessionResult run = RunOnConsole(
        keys + "0\n", [&] { DeclareBlockers(blocker == 0, blocker); }, true);
    std::string blockerName = blocker == 0 ? "Tavrin" : "Holbreck";
    std::string attackerName = attacker == 0 ? "Tavrin" : "Holbreck";
    EXPECT_EQ(ColourBefore(run.output, blockerName + " Block Creature No#"), 94);
    EXPECT_EQ(ColourBefore(run.output, blockerName + "  1 Block to attack"), 92);
    EXPECT_EQ(ColourBefore(run.output, attackerName + " Attack to block"), 94);
    EXPECT_EQ(players[attacker].stats[BoardCard(2)].target, 1);
  }
}

// After P the menu's flag is the other player's: numbers are looked up in the other player's
// numbering, so the cards accepted need not carry the numbers typed. The links name the cards
// accepted, by their own numbers, or combat would later fight cards that are not in it.
TEST(DeclareBlockers, AfterTheFlagSwitchLinksNameTheCardsAccepted) {
  SetUpBoard(PHASE_BLOCK);
  players[0].attackDeclared = 1;
  int attacker = PutFighter(0, 5, ZONE_ATTACK, 2, 2);
  int blocker = PutFighter(1, 3, ZONE_PLAY, 2, 2);
  // Tavrin's numbering no longer matches Holbreck's: his attacker is now number 3, his
  // number 5 a land in the Library.
  std::swap(players[0].stats[attacker].number, players[0].stats[BoardCard(3)].number);
  std::string keys =
      "5\n"   // in Tavrin's numbering: index of Holbreck's blocker
      "5\n"   // in Holbreck's numbering: index of Tavrin's attacker
      "0\n";  // done
  RunOnConsole(keys, [] { DeclareBlockers(true, 1); });
  EXPECT_EQ(players[1].zone[blocker], ZONE_BLOCK);
  EXPECT_EQ(players[1].stats[blocker].target, 3);   // the attacker's own number
  EXPECT_EQ(players[0].stats[attacker].target, 3);  // the blocker's own number
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// ---- The combat links --------------------------------------------------------------------

TEST(CombatLinks, StateCheckNamesABrokenLink) {
  struct Case {
    const char* what;
    int zone;
    int target;
  };
  const Case cases[] = {
      {nullptr, ZONE_ATTACK, 0},
      {nullptr, ZONE_ATTACK, 10},
      {nullptr, ZONE_BLOCK, 1},
      {nullptr, ZONE_BLOCK, 0},  // the ENDING cleared it after combat was skipped (E key)
      {nullptr, ZONE_PLAY, 40},  // outside combat a target is a spell's business
      {"attacker linked to no card of the other player", ZONE_ATTACK, 11},
      {"attacker linked to no card of the other player", ZONE_ATTACK, -3},
      {"blocker linked to no card of the other player", ZONE_BLOCK, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.target);
    SetUpBoard(PHASE_BLOCK);
    PutFighter(1, 3, c.zone, 1, 1);
    StatsOf(1, 3).target = static_cast<int8_t>(c.target);
    if (c.what == nullptr) {
      EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
    } else {
      EXPECT_STREQ(GameStateFault(), c.what);
    }
  }
}

}  // namespace
