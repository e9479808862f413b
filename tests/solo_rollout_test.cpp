// The continuations' player against greedy on small tables: where greedy passes in the
// opponent's turn, it answers an attack with the instant it holds, and a defender the attack
// would kill blocks with what it has.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/question.h"
#include "solo/answers.h"
#include "solo/plans.h"
#include "solo/policies.h"
#include "support/play_fixtures.h"

namespace {

// Bob (player 1) attacks Ann with a 2/2 in his BLOCK phase; Ann has a 1/1 that could block it,
// an untapped Forest and, in hand, an instant that deals 3 damage for one green mana.
void AttackedTable(int annLife) {
  PlayGame(25, PHASE_BLOCK);
  activeIsPlayer0 = false;
  players[1].attackDeclared = 1;
  players[0].life = static_cast<int16_t>(annLife);
  PutPlayCard(1, 1, ZONE_ATTACK, {ATTR_CREATURE}, {2, 2, 2});
  PutPlayCard(0, 2, ZONE_PLAY, {ATTR_CREATURE}, {1, 1, 1});
  PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 4, ZONE_HAND, {ATTR_INSTANT, ATTR_DAMAGE}, {0, 3, 1}, {0, 0, 0, 0, 0, 1});
  for (int p = 0; p < 2; ++p)
    for (int c = 1; c <= 4; ++c) {
      players[p].stats[c].curPower = players[p].stats[c].power;
      players[p].stats[c].curToughness = players[p].stats[c].toughness;
    }
}

Question AnnAsked(QuestionKind kind) {
  Question q{};
  q.kind = kind;
  q.player = 0;
  q.flag = true;
  q.side = 0;
  q.sideFlag = true;
  return q;
}

const Plan& ChosenPlan(int (*choose)(const Question&, const PlanList&)) {
  static AnswerList keys;
  static PlanList plans;
  Question q = AnnAsked(QUESTION_MENU);
  LegalAnswers(q, keys);
  MenuPlans(q, keys, plans);
  return plans.items[choose(q, plans)];
}

}  // namespace

TEST(RolloutPolicy, AnswersAnAttackWithTheInstantGreedyHolds) {
  AttackedTable(20);
  EXPECT_NE(ChosenPlan(GreedyPlan).kind, PLAN_CAST);
  const Plan& plan = ChosenPlan(RolloutPlan);
  EXPECT_EQ(plan.kind, PLAN_CAST);
  EXPECT_EQ(plan.card, 4);
  EXPECT_EQ(plan.side, 1);
  EXPECT_EQ(plan.target, 1);
}

TEST(RolloutPolicy, BlocksWithACreatureThatDiesOnlyWhenTheAttackWouldKill) {
  for (int life : {2, 3}) {
    SCOPED_TRACE(life);
    AttackedTable(life);
    players[0].zone[4] = ZONE_GRAVEYARD;  // no instant to answer with
    bool lethal = life <= 2;
    EXPECT_EQ(ChosenPlan(GreedyPlan).kind, PLAN_PASS);
    EXPECT_EQ(ChosenPlan(RolloutPlan).kind, lethal ? PLAN_BLOCK : PLAN_PASS);
    AnswerList legal;
    Question q = AnnAsked(QUESTION_BLOCKER);
    LegalAnswers(q, legal);
    EXPECT_EQ(AnswerNumber(GreedyAnswer(q, legal)), 0);
    EXPECT_EQ(AnswerNumber(RolloutAnswer(q, legal)), lethal ? 2 : 0);
  }
}

// Ann in her ATTACK phase with a ready 2/2; Bob has a 3/3 that would block it, survive and kill
// it, untapped or not.
TEST(RolloutPolicy, KeepsBackAnAttackerAReadyBlockerWouldKill) {
  for (bool blockerTapped : {false, true}) {
    SCOPED_TRACE(blockerTapped);
    PlayGame(25, PHASE_ATTACK);
    PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE}, {2, 2, 2});
    PutPlayCard(1, 2, ZONE_PLAY, {ATTR_CREATURE}, {3, 3, 3});
    players[1].tapped[2] = blockerTapped ? 1 : 0;
    for (int p = 0; p < 2; ++p)
      for (int c = 1; c <= 2; ++c) {
        players[p].stats[c].curPower = players[p].stats[c].power;
        players[p].stats[c].curToughness = players[p].stats[c].toughness;
      }
    EXPECT_EQ(ChosenPlan(GreedyPlan).kind, PLAN_ATTACK);
    EXPECT_EQ(ChosenPlan(RolloutPlan).kind, blockerTapped ? PLAN_ATTACK : PLAN_PASS);
    AnswerList legal;
    Question q = AnnAsked(QUESTION_ATTACKER);
    LegalAnswers(q, legal);
    EXPECT_EQ(AnswerNumber(GreedyAnswer(q, legal)), 1);
    EXPECT_EQ(AnswerNumber(RolloutAnswer(q, legal)), blockerTapped ? 1 : 0);
  }
}
