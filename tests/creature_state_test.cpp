// The state check: a creature in play at 0 toughness or less dies, or spends its shield.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/game_state.h"
#include "stack/effects.h"
#include "support/effects_fixtures.h"
#include "support/session.h"

namespace {

// Bo's creature number 3, printed 2/2, with this turn's bonuses and links on it.
struct CheckCase {
  const char* what;
  int zone;
  bool creature;
  bool shield;
  int curToughness;
  int toughnessBonus;
  int combatDamage;
  // Expected afterwards.
  const char* output;
  int zoneAfter;
  bool dead;
  int tappedAfter;
  int curPowerAfter;
  int curToughnessAfter;
  bool linksKept;  // target, skill target and bonuses still there
};

void PrintTo(const CheckCase& t, std::ostream* os) {
  *os << t.what;
}

class CheckCreatureStateTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCreatureStateTest, DecidesTheCreaturesFate) {
  const CheckCase& t = GetParam();
  StartDuel();
  int c = PutCreature(1, 3, t.zone, 2, 2, {ATTR_SICKNESS});
  if (t.zone == ZONE_STACK) WaitOnStack(1, 3);  // its skill waits to resolve
  if (!t.creature) ClearAttribute(1, c, ATTR_CREATURE);
  if (t.shield) SetAttribute(1, c, ATTR_SHIELD);
  CardStats& s = players[1].stats[c];
  s.curPower = 4;
  s.curToughness = static_cast<int8_t>(t.curToughness);
  s.powerBonus = 1;
  s.toughnessBonus = static_cast<int8_t>(t.toughnessBonus);
  s.target = 5;
  s.skillTarget = 6;
  s.combatDamage = static_cast<int8_t>(t.combatDamage);

  SessionResult r = RunOnConsole("", [&] { CheckCreatureState(3, c, 1); });
  EXPECT_EQ(r.output, t.output);
  EXPECT_EQ(players[1].zone[c], t.zoneAfter);
  EXPECT_EQ(HasAttribute(1, c, ATTR_DEATH), t.dead);
  EXPECT_EQ(HasAttribute(1, c, ATTR_LIFE), !t.dead && InPlay(static_cast<uint8_t>(t.zone)));
  EXPECT_EQ(players[1].tapped[c], t.tappedAfter);
  EXPECT_EQ(s.curPower, t.curPowerAfter);
  EXPECT_EQ(s.curToughness, t.curToughnessAfter);
  EXPECT_EQ(s.target, t.linksKept ? 5 : 0);
  EXPECT_EQ(s.skillTarget, t.linksKept ? 6 : 0);
  EXPECT_EQ(s.powerBonus, t.linksKept ? 1 : 0);
  EXPECT_EQ(s.toughnessBonus, t.linksKept ? t.toughnessBonus : 0);
  // The check spends a shield whenever the creature was dying; a dead one keeps its statuses.
  bool dying = t.creature && InPlay(static_cast<uint8_t>(t.zone)) && t.curToughness <= 0;
  EXPECT_EQ(HasAttribute(1, c, ATTR_SHIELD), t.shield && !dying);
  EXPECT_TRUE(HasAttribute(1, c, ATTR_SICKNESS));
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCreatureStateTest,
    ::testing::Values(
        // A dead creature leaves play with nothing of this turn on it.
        CheckCase{"dies", ZONE_PLAY, true, false, 0, 0, 0, "Bo  3 death.\n", ZONE_GRAVEYARD, true,
                  0, 0, 0, false},
        CheckCase{"dies below zero", ZONE_BLOCK, true, false, -3, 0, 0, "Bo  3 death.\n",
                  ZONE_GRAVEYARD, true, 0, 0, 0, false},
        // Combat still needs a dead blocker's values until it has dealt its damage.
        CheckCase{"dies with combat damage due", ZONE_BLOCK, true, false, 0, 0, 2, "Bo  3 death.\n",
                  ZONE_GRAVEYARD, true, 0, 4, 0, true},
        // Rebuilt from printed values and bonuses, tapped, out of the attack.
        CheckCase{"regenerates", ZONE_ATTACK, true, true, -1, 1, 0, "Bo  3 regenerate.\n",
                  ZONE_PLAY, false, 1, 3, 3, true},
        CheckCase{"regenerates to exactly 0", ZONE_PLAY, true, true, 0, -2, 0,
                  "Bo  3 regenerate.\n", ZONE_PLAY, false, 1, 3, 0, true},
        // The game's own wording.
        CheckCase{"rebuilt below 0", ZONE_PLAY, true, true, 0, -3, 0,
                  "Bo  3 death by toughness beblow than 0.\n", ZONE_GRAVEYARD, true, 1, 0, 0,
                  false},
        // Not dying: untouched, values and links kept.
        CheckCase{"toughness left", ZONE_PLAY, true, true, 1, 0, 0, "", ZONE_PLAY, false, 0, 4, 1,
                  true},
        CheckCase{"in the hand", ZONE_HAND, true, false, 0, 0, 0, "", ZONE_HAND, false, 0, 4, 0,
                  true},
        CheckCase{"in the graveyard", ZONE_GRAVEYARD, true, false, -2, 0, 0, "", ZONE_GRAVEYARD,
                  false, 0, 4, -2, true},
        CheckCase{"waiting on the stack", ZONE_STACK, true, false, 0, 0, 0, "", ZONE_STACK, false,
                  0, 4, 0, true},
        CheckCase{"not a creature", ZONE_PLAY, false, false, 0, 0, 0, "", ZONE_PLAY, false, 0, 4, 0,
                  true}),
    [](const ::testing::TestParamInfo<CheckCase>& param) {
      std::string name = param.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(CheckCreatureState, OneShieldSavesOnce) {
  StartDuel();
  int c = PutCreature(0, 4, ZONE_PLAY, 2, 2, {ATTR_SHIELD});
  players[0].stats[c].curToughness = 0;
  SessionResult first = RunOnConsole("", [&] { CheckCreatureState(4, c, 0); });
  EXPECT_EQ(first.output, "Ann  4 regenerate.\n");
  EXPECT_EQ(players[0].stats[c].curToughness, 2);

  players[0].stats[c].curToughness = -1;
  SessionResult second = RunOnConsole("", [&] { CheckCreatureState(4, c, 0); });
  EXPECT_EQ(second.output, "Ann  4 death.\n");
  EXPECT_EQ(players[0].zone[c], ZONE_GRAVEYARD);
}

// A survivor keeps its fighting values: after a second survived check, it still has them.
TEST(CheckCreatureState, SurvivorsKeepTheirValuesThroughRepeatedChecks) {
  StartDuel();
  int c = PutCreature(0, 4, ZONE_PLAY, 3, 3);
  for (int k = 0; k < 2; ++k) {
    SessionResult r = RunOnConsole("", [&] { CheckCreatureState(4, c, 0); });
    EXPECT_EQ(r.output, "");
  }
  EXPECT_EQ(players[0].stats[c].curPower, 3);
  EXPECT_EQ(players[0].stats[c].curToughness, 3);
  EXPECT_EQ(players[0].zone[c], ZONE_PLAY);
}

}  // namespace
