// The computer's payments spend what a cost needs: no mana made only to burn where the sources
// could pay it exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/question.h"
#include "solo/answers.h"
#include "solo/plans.h"
#include "support/play_fixtures.h"

namespace {

// The sources a cast plan of card c taps (their numbers at "use skill No#"), in order.
std::vector<int> TappedFor(int c) {
  static AnswerList keys;
  static PlanList plans;
  Question q{};
  q.kind = QUESTION_MENU;
  q.player = 0;
  q.flag = true;
  q.side = 0;
  q.sideFlag = true;
  q.nextSide = -1;
  LegalAnswers(q, keys);
  MenuPlans(q, keys, plans);
  std::vector<int> tapped;
  for (int i = 0; i < plans.count; ++i) {
    const Plan& plan = plans.items[i];
    if (plan.kind != PLAN_CAST || plan.card != c) continue;
    for (int s = 0; s < plan.script.count; ++s) {
      const ScriptStep& step = plan.script.steps[s];
      if (step.kind != QUESTION_USE_SKILL) continue;
      int n = std::stoi(
          std::string(reinterpret_cast<const char*>(step.answer.text), step.answer.length));
      if (n != 0) tapped.push_back(n);
    }
    std::sort(tapped.begin(), tapped.end());
    return tapped;
  }
  return {-1};  // no plan casts it
}

// A mana artifact in play: Tap for amount colourless mana.
void ManaArtifact(int c, int amount) {
  PutPlayCard(0, c, ZONE_PLAY, {ATTR_ARTIFACT, ATTR_COLORLESS});
  players[0].stats[c].hasTapAbility = 1;
  players[0].stats[c].tapAbilityCode = static_cast<int8_t>(60 + amount);  // no colour's tens
}

// A creature in Ann's hand costing red and generic.
void RedCreature(int c, int generic) {
  PutPlayCard(0, c, ZONE_HAND, {ATTR_CREATURE, ATTR_MOUNTAIN}, {2, 2, generic + 1},
              {generic, 0, 0, 0, 1, 0});
}

TEST(Payment, TheCostIsPaidExactlyWhereTheSourcesCan) {
  struct Case {
    const char* what;
    int generic;
    int artifact;  // the artifact's mana (card 2), 0 for none
    std::vector<int> tapped;
  };
  // Card 2 the artifact, 3 and 4 Islands, 5 a Mountain: the card order puts the artifact first.
  const Case cases[] = {
      {"R2: the Mountain and both Islands, not the artifact's three", 2, 3, {3, 4, 5}},
      {"R3: the Mountain and the artifact's three", 3, 3, {2, 5}},
      {"R1 with a two-mana artifact: the Mountain and an Island", 1, 2, {3, 5}},
      {"R2 with a two-mana artifact: the Mountain and the artifact, one card", 2, 2, {2, 5}},
      {"R4: the Mountain, the artifact and one Island", 4, 3, {2, 3, 5}},
  };
  for (const Case& c : cases) {
    PlayGame(25, PHASE_MAIN1);
    RedCreature(1, c.generic);
    if (c.artifact > 0) ManaArtifact(2, c.artifact);
    PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_ISLAND});
    PutPlayCard(0, 4, ZONE_PLAY, {ATTR_LAND, ATTR_ISLAND});
    PutPlayCard(0, 5, ZONE_PLAY, {ATTR_LAND, ATTR_MOUNTAIN});
    EXPECT_EQ(TappedFor(1), c.tapped) << c.what;
  }
}

}  // namespace
