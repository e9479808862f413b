// Power changes, prevention and regeneration shields: the power spell's forms, prevent,
// regenerate and the power skill.
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "core/turn_phases.h"
#include "stack/effects.h"
#include "support/effects_fixtures.h"
#include "support/session.h"

namespace {

constexpr const char* kIllegal = "               Illegal target.\n";

struct Values {
  int curPower, curToughness, powerBonus, toughnessBonus;
};
void ExpectValues(int p, int c, Values v) {
  const CardStats& s = players[p].stats[c];
  EXPECT_EQ(s.curPower, v.curPower);
  EXPECT_EQ(s.curToughness, v.curToughness);
  EXPECT_EQ(s.powerBonus, v.powerBonus);
  EXPECT_EQ(s.toughnessBonus, v.toughnessBonus);
}

// Ann's power spell number 12 at one creature: her own number 3 (1/1), Bo's number 3 (1/3),
// Bo's number 4 (2/2), and her own number 6 in the hand.
TEST(PowerSpell, OneCreatureForms) {
  struct Case {
    int a1, a2, target;
    const char* output;
    int owner;  // whose number 3 or 4 is looked at afterwards
    int number;
    Values after;
    int zoneAfter;
  };
  const Case cases[] = {
      {2, 4, 3, "Ann  3 got +2/+4 to 3/5.\n", 0, 3, {3, 5, 2, 4}, ZONE_PLAY},
      // A weakening shows its own signs and floors power at 0; toughness 1 survives.
      {-2, -2, 3, "Bo  3 got -2/-2 to 0/1.\n", 1, 3, {0, 1, -2, -2}, ZONE_PLAY},
      {-2, -2, 4, "Bo  4 got -2/-2 to 0/0.\nBo  4 death.\n", 1, 4, {0, 0, 0, 0}, ZONE_GRAVEYARD},
      {-1, 0, 4, "Bo  4 got -1/0 to 1/2.\n", 1, 4, {1, 2, -1, 0}, ZONE_PLAY},
      // A boost looks among the caster's cards only; a weakening among the opponent's.
      {2, 2, 4, kIllegal, 1, 4, {2, 2, 0, 0}, ZONE_PLAY},
      {2, 2, 6, kIllegal, 0, 6, {1, 1, 0, 0}, ZONE_HAND},
      {-2, -2, 0, kIllegal, 1, 4, {2, 2, 0, 0}, ZONE_PLAY},
      {-2, -2, 13, kIllegal, 1, 3, {1, 3, 0, 0}, ZONE_PLAY},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int spell = PutSpell(0, 12, ATTR_POWER, t.a1, t.a2, t.target);
    PutCreature(0, 3, ZONE_PLAY, 1, 1);
    PutCreature(0, 6, ZONE_HAND, 1, 1);
    PutCreature(1, 3, ZONE_BLOCK, 1, 3);
    PutCreature(1, 4, ZONE_PLAY, 2, 2);
    SessionResult r = RunOnConsole("", [&] { PowerSpell(0, spell); });
    EXPECT_EQ(r.output, t.output);
    int c = IndexOf(t.number);
    ExpectValues(t.owner, c, t.after);
    if (t.owner == 1 && t.number == 3)
      EXPECT_EQ(players[1].zone[c], ZONE_BLOCK);
    else
      EXPECT_EQ(players[t.owner].zone[c], t.zoneAfter);
    EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  }
}

// A boost is for the turn: the ending phase takes it away again, and a regeneration
// rebuilds the creature with it.
TEST(PowerSpell, BoostsLastTheTurnAndSurviveARegeneration) {
  StartDuel();
  int spell = PutSpell(0, 12, ATTR_POWER, 2, 1, 3);
  int creature = PutCreature(0, 3, ZONE_PLAY, 1, 1, {ATTR_SHIELD});
  SessionResult r = RunOnConsole("", [&] {
    PowerSpell(0, spell);
    players[0].stats[creature].curToughness = 0;
    CheckCreatureState(3, creature, 0);
  });
  EXPECT_EQ(r.output, "Ann  3 got +2/+1 to 3/2.\nAnn  3 regenerate.\n");
  ExpectValues(0, creature, {3, 2, 2, 1});
  RunOnConsole("", [] { EndingPhase(true, 0); });
  ExpectValues(0, creature, {1, 1, 0, 0});
}

// Values near the ends of the 8-bit range stop there instead of wrapping to the other sign.
TEST(PowerSpell, BigChangesStopAtTheEdgesOfTheRange) {
  StartDuel();
  int boost = PutSpell(0, 12, ATTR_POWER, 99, 99, 3);
  int weaken = PutSpell(1, 12, ATTR_POWER, -99, -99, 5);
  int strong = PutCreature(0, 3, ZONE_PLAY, 100, 100);
  int shielded = PutCreature(0, 5, ZONE_PLAY, 1, 1, {ATTR_SHIELD});
  players[0].stats[shielded].curToughness = -100;
  SessionResult r = RunOnConsole("", [&] {
    PowerSpell(0, boost);
    PowerSpell(1, weaken);
  });
  EXPECT_EQ(r.output,
            "Ann  3 got +99/+99 to 127/127.\n"
            "Ann  5 got -99/-99 to 0/-128.\n"
            "Ann  5 death by toughness beblow than 0.\n");  // rebuilt as 1 - 99
  ExpectValues(0, strong, {127, 127, 99, 99});
  EXPECT_EQ(players[0].zone[shielded], ZONE_GRAVEYARD);
}

// Ann's creatures numbers 2 (1/1) and 5 (2/4, shielded); Bo's 1 (3/3) and 4 (1/4); Ann's
// number 7 waits on the stack aiming at Bo's 4.
class AllCreaturesPower : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDuel();
    annTwo = PutCreature(0, 2, ZONE_PLAY, 1, 1);
    annFive = PutCreature(0, 5, ZONE_ATTACK, 2, 4, {ATTR_SHIELD});
    boOne = PutCreature(1, 1, ZONE_PLAY, 3, 3);
    boFour = PutCreature(1, 4, ZONE_BLOCK, 1, 4);
    waiting = PutSpell(0, 7, ATTR_DAMAGE, 0, 1, 4);
    WaitOnStack(0, 7);
  }
  int annTwo = 0, annFive = 0, boOne = 0, boFour = 0, waiting = 0;
};

TEST_F(AllCreaturesPower, BoostAllTouchesOnlyTheCastersCreatures) {
  int spell = PutSpell(0, 12, ATTR_POWER, 105, 0, 0);
  SessionResult r = RunOnConsole("", [&] { PowerSpell(0, spell); });
  EXPECT_EQ(r.output,
            "Ann  2 got +5/+5 to 6/6.\n"
            "Ann  5 got +5/+5 to 7/9.\n");
  ExpectValues(0, annTwo, {6, 6, 5, 5});
  ExpectValues(1, boOne, {3, 3, 0, 0});
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
}

TEST_F(AllCreaturesPower, WeakenAllWalksBothSidesWithChecksInTurn) {
  int spell = PutSpell(1, 12, ATTR_POWER, -102, 0, 0);  // Bo casts: his creatures first
  SessionResult r = RunOnConsole("", [&] { PowerSpell(1, spell); });
  EXPECT_EQ(r.output,
            "Bo  1 got -2/-2 to 1/1.\n"
            "Bo  4 got -2/-2 to 0/2.\n"
            "Ann  2 got -2/-2 to 0/-1.\n"
            "Ann  2 death.\n"
            "Ann  5 got -2/-2 to 0/2.\n");
  EXPECT_EQ(players[0].zone[annTwo], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[annFive], ZONE_ATTACK);
  EXPECT_TRUE(HasAttribute(0, annFive, ATTR_SHIELD));
  ExpectValues(1, boOne, {1, 1, -2, -2});
  // The card waiting on the stack keeps its target through the checks.
  EXPECT_EQ(players[0].stats[waiting].target, 4);
  EXPECT_EQ(players[1].zone[spell], ZONE_GRAVEYARD);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST_F(AllCreaturesPower, AmountsThatFitNoFormDoNothing) {
  for (int a1 : {0, 100, -100}) {
    SCOPED_TRACE(a1);
    int spell = PutSpell(0, 12, ATTR_POWER, a1, 3, 2);
    SessionResult r = RunOnConsole("", [&] { PowerSpell(0, spell); });
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(players[0].zone[spell], ZONE_STACK);
    ExpectValues(0, annTwo, {1, 1, 0, 0});
  }
}

TEST(PreventSpell, RaisesOnlyTheCurrentToughness) {
  StartDuel();
  int spell = PutSpell(0, 12, ATTR_PREVENT, 0, 3, 3);
  int creature = PutCreature(0, 3, ZONE_PLAY, 2, 2);
  SessionResult r = RunOnConsole("", [&] { PreventSpell(0, spell); });
  EXPECT_EQ(r.output, "Ann  3 got +0/+3 to 2/5.\n");
  ExpectValues(0, creature, {2, 5, 0, 0});
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
}

TEST(PreventSpell, IllegalTargetsAndMissingAmounts) {
  StartDuel();
  int onBo = PutSpell(0, 12, ATTR_PREVENT, 1, 2, 4);  // Ann's 4 is a land
  int none = PutSpell(0, 11, ATTR_PREVENT, 2, 0, 3);
  PutCreature(1, 4, ZONE_PLAY, 2, 2);
  int mine = PutCreature(0, 3, ZONE_PLAY, 2, 2);
  SessionResult r = RunOnConsole("", [&] {
    PreventSpell(0, onBo);
    PreventSpell(0, none);
  });
  EXPECT_EQ(r.output, kIllegal);
  EXPECT_EQ(players[0].zone[onBo], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[none], ZONE_STACK);
  EXPECT_EQ(players[1].stats[IndexOf(4)].curToughness, 2);
  EXPECT_EQ(players[0].stats[mine].curToughness, 2);
}

// The shield goes to the caster's own card with the number, whoever's creature was meant.
TEST(RegenerateSpell, ShieldsTheCastersCreatureWithTheNumber) {
  struct Case {
    int zone;
    const char* output;
    bool shielded;
  };
  const Case cases[] = {
      {ZONE_BLOCK, "Bo  5 has regerate shield.\n", true},  // the game's own wording
      {ZONE_HAND, kIllegal, false},
      {ZONE_GRAVEYARD, kIllegal, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int spell = PutSpell(1, 12, ATTR_REGENERATE, 0, 0, 5);
    int own = PutCreature(1, 5, t.zone, 2, 2);
    int annsFive = PutCreature(0, 5, ZONE_PLAY, 2, 2);
    SessionResult r = RunOnConsole("", [&] { RegenerateSpell(1, spell); });
    EXPECT_EQ(r.output, t.output);
    EXPECT_EQ(HasAttribute(1, own, ATTR_SHIELD), t.shielded);
    EXPECT_FALSE(HasAttribute(0, annsFive, ATTR_SHIELD));
    EXPECT_EQ(players[1].zone[spell], ZONE_GRAVEYARD);
  }
}

// Shielded once, saved once: the first lethal hit regenerates, the second kills.
TEST(RegenerateSpell, AShieldSavesOnceAndThenNot) {
  StartDuel();
  int shield = PutSpell(0, 12, ATTR_REGENERATE, 0, 0, 3);
  int first = PutSpell(1, 12, ATTR_DAMAGE, 0, 3, 3);
  int second = PutSpell(1, 11, ATTR_DAMAGE, 0, 3, 3);
  int creature = PutCreature(0, 3, ZONE_PLAY, 2, 2);
  SessionResult r = RunOnConsole("", [&] {
    RegenerateSpell(0, shield);
    RegenerateSpell(0, shield);  // a second shield is the same one
    DamageSpell(1, first);
    DamageSpell(1, second);
  });
  EXPECT_EQ(r.output,
            "Ann  3 has regerate shield.\n"
            "Ann  3 has regerate shield.\n"
            "Bo 12 deal 3 damages to Ann  3_-1.\n"
            "Ann  3 regenerate.\n"
            "Bo 11 deal 3 damages to Ann  3_-1.\n"
            "Ann  3 death.\n");
  EXPECT_EQ(players[0].zone[creature], ZONE_GRAVEYARD);
}

// Ann's skill creature number 9; her creature 3 (1/1); Bo's creature 3 (2/2).
TEST(PowerSkill, GreenBoostsOwnAndBlackWeakensEnemy) {
  struct Case {
    int mana;
    int code;
    int skillTarget;
    const char* output;
    Values annThree;
    Values boThree;
    int boZone;
  };
  const Case cases[] = {
      {MANA_GREEN, 2, 3, "Ann  3 got +2/+2 to 3/3.\n", {3, 3, 2, 2}, {2, 2, 0, 0}, ZONE_PLAY},
      {MANA_BLACK, 1, 3, "Bo  3 got -1/-1 to 1/1.\n", {1, 1, 0, 0}, {1, 1, -1, -1}, ZONE_PLAY},
      {MANA_BLACK,
       2,
       3,
       "Bo  3 got -2/-2 to 0/0.\nBo  3 death.\n",
       {1, 1, 0, 0},
       {0, 0, 0, 0},
       ZONE_GRAVEYARD},
      {MANA_GREEN, 2, 0, kIllegal, {1, 1, 0, 0}, {2, 2, 0, 0}, ZONE_PLAY},
      {MANA_BLACK, 2, 8, kIllegal, {1, 1, 0, 0}, {2, 2, 0, 0}, ZONE_PLAY},
      // Neither green nor black, or no positive amount: nothing at all.
      {MANA_RED, 2, 3, "", {1, 1, 0, 0}, {2, 2, 0, 0}, ZONE_PLAY},
      {MANA_BLACK, 0, 3, "", {1, 1, 0, 0}, {2, 2, 0, 0}, ZONE_PLAY},
      {MANA_GREEN, -3, 3, "", {1, 1, 0, 0}, {2, 2, 0, 0}, ZONE_PLAY},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int skill = PutSkillCreature(0, 9, ZONE_PLAY, ATTR_POWER, t.code, t.skillTarget, t.mana);
    int annThree = PutCreature(0, 3, ZONE_PLAY, 1, 1);
    int boThree = PutCreature(1, 3, ZONE_ATTACK, 2, 2);
    players[1].stats[boThree].target = 9;  // the creature it attacks or blocks
    players[1].zone[IndexOf(8)] = ZONE_HAND;
    SessionResult r = RunOnConsole("", [&] { PowerSkill(0, skill); });
    EXPECT_EQ(r.output, t.output);
    ExpectValues(0, annThree, t.annThree);
    ExpectValues(1, boThree, t.boThree);
    EXPECT_EQ(players[1].zone[boThree], t.boZone == ZONE_PLAY ? ZONE_ATTACK : t.boZone);
    EXPECT_EQ(players[1].stats[boThree].target, t.boZone == ZONE_GRAVEYARD ? 0 : 9);
    EXPECT_EQ(players[0].zone[skill], ZONE_PLAY);
  }
}

}  // namespace
