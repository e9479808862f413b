// Removal, recursion and counters: destroy's five forms, unsummon, raise dead, counter spell.
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "stack/effects.h"
#include "support/effects_fixtures.h"
#include "support/session.h"

namespace {

constexpr const char* kIllegal = "               Illegal target.\n";

// Ann destroys with her spell number 12. Bo has a 2/2 number 3, a shielded 2/2 number 4, a
// land in play number 5, an artifact in play number 6 and a 2/2 in the hand number 7.
class DestroyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDuel();
    boThree = PutCreature(1, 3, ZONE_PLAY, 2, 2);
    boFour = PutCreature(1, 4, ZONE_ATTACK, 2, 2, {ATTR_SHIELD});
    boLand = PutLand(1, 5, ZONE_PLAY);
    boArtifact = IndexOf(6);
    PutCard(1, boArtifact, 6, ZONE_PLAY, {ATTR_ARTIFACT, ATTR_LIFE});
    boHand = PutCreature(1, 7, ZONE_HAND, 2, 2);
  }
  std::string Destroy(int a1, int a2, int target) {
    spell = PutSpell(0, 12, ATTR_DESTROY, a1, a2, target);
    return RunOnConsole("", [&] { DestroySpell(0, spell); }).output;
  }
  int boThree = 0, boFour = 0, boLand = 0, boArtifact = 0, boHand = 0, spell = 0;
};

TEST_F(DestroyTest, TargetPermanent) {
  struct Case {
    int target;
    const char* output;
    int zoneAfter;
  };
  const Case cases[] = {
      {3, "Ann 12 destroy Bo  3.\nBo  3 death.\n", ZONE_GRAVEYARD},
      // The shield spends itself, the creature leaves the attack, tapped.
      {4, "Ann 12 destroy Bo  4.\nBo  4 regenerate.\n", ZONE_PLAY},
      {5, "Ann 12 destroy Bo  5.\n", ZONE_GRAVEYARD},
      {6, "Ann 12 destroy Bo  6.\n", ZONE_GRAVEYARD},
      {7, kIllegal, ZONE_HAND},
      {0, kIllegal, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    SetUp();
    EXPECT_EQ(Destroy(1, 0, t.target), t.output);
    if (t.target != 0) {
      EXPECT_EQ(players[1].zone[IndexOf(t.target)], t.zoneAfter);
    }
    EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
    EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  }
  SetUp();
  Destroy(1, 0, 4);
  EXPECT_EQ(players[1].tapped[boFour], 1);
  EXPECT_FALSE(HasAttribute(1, boFour, ATTR_SHIELD));
  EXPECT_EQ(players[1].stats[boFour].curToughness, 2);
}

TEST_F(DestroyTest, TargetLandAndTargetCreature) {
  struct Case {
    int a1, a2, target;
    const char* output;
    int number;  // looked at afterwards
    int zoneAfter;
  };
  const Case cases[] = {
      {-1, 0, 5, "Ann 12 destroy Bo  5.\n", 5, ZONE_GRAVEYARD},
      {-1, 0, 3, kIllegal, 3, ZONE_PLAY},
      {0, 0, 3, "Ann 12 destroy Bo  3.\nBo  3 death.\n", 3, ZONE_GRAVEYARD},
      {0, 0, 5, kIllegal, 5, ZONE_PLAY},
      {0, 0, 7, kIllegal, 7, ZONE_HAND},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    SetUp();
    EXPECT_EQ(Destroy(t.a1, t.a2, t.target), t.output);
    EXPECT_EQ(players[1].zone[IndexOf(t.number)], t.zoneAfter);
    EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  }
}

// Ann's own 1/1 number 2 and 3/3 number 8 go first; only Bo's lines say "opponent".
TEST_F(DestroyTest, AllCreatures) {
  int annTwo = PutCreature(0, 2, ZONE_PLAY, 1, 1);
  int annEight = PutCreature(0, 8, ZONE_BLOCK, 3, 3);
  int waiting = PutSpell(1, 9, ATTR_POWER, -1, -1, 2);  // Bo's spell aiming at Ann's 2
  WaitOnStack(1, 9);
  EXPECT_EQ(Destroy(0, 1, 0),
            "Ann 12 destroy Ann  2.\n"
            "Ann  2 death.\n"
            "Ann 12 destroy Ann  8.\n"
            "Ann  8 death.\n"
            "Ann 12 destroy opponent Bo  3.\n"
            "Bo  3 death.\n"
            "Ann 12 destroy opponent Bo  4.\n"
            "Bo  4 regenerate.\n");
  EXPECT_EQ(players[0].zone[annTwo], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[annEight], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[boThree], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[boFour], ZONE_PLAY);
  EXPECT_EQ(players[1].zone[boLand], ZONE_PLAY);
  EXPECT_EQ(players[1].zone[boHand], ZONE_HAND);
  EXPECT_EQ(players[1].stats[waiting].target, 2);
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
}

TEST_F(DestroyTest, AllLands) {
  int annLand = PutLand(0, 1, ZONE_PLAY);
  int annLibraryLand = IndexOf(2);
  EXPECT_EQ(Destroy(0, -1, 0),
            "Ann 12 destroy Ann  1.\n"
            "Ann 12 destroy Bo  5.\n");
  EXPECT_EQ(players[0].zone[annLand], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[boLand], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[annLibraryLand], ZONE_LIBRARY);
  EXPECT_EQ(players[1].zone[boThree], ZONE_PLAY);
  EXPECT_EQ(players[1].zone[boArtifact], ZONE_PLAY);
}

// Ann's unsummon number 12: her own worn 2/2 number 3, Bo's 2/2 number 4 in the block.
class UnsummonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDuel();
    annThree = PutCreature(0, 3, ZONE_ATTACK, 2, 2, {ATTR_SHIELD, ATTR_SICKNESS});
    CardStats& s = players[0].stats[annThree];
    s.curPower = 4;
    s.powerBonus = 2;
    s.target = 6;
    s.skillTarget = 5;
    boFour = PutCreature(1, 4, ZONE_BLOCK, 2, 2);
    annHand = PutCreature(0, 7, ZONE_HAND, 2, 2);
  }
  std::string Unsummon(int a1, int a2, int target) {
    spell = PutSpell(0, 12, ATTR_UNSUMMON, a1, a2, target);
    return RunOnConsole("", [&] { UnsummonSpell(0, spell); }).output;
  }
  void ExpectInHandAfresh(int p, int c) {
    EXPECT_EQ(players[p].zone[c], ZONE_HAND);
    EXPECT_FALSE(HasAttribute(p, c, ATTR_LIFE));
    EXPECT_FALSE(HasAttribute(p, c, ATTR_SHIELD));
    EXPECT_FALSE(HasAttribute(p, c, ATTR_SICKNESS));
    const CardStats& s = players[p].stats[c];
    EXPECT_EQ(s.curPower, 0);
    EXPECT_EQ(s.curToughness, 0);
    EXPECT_EQ(s.powerBonus, 0);
    EXPECT_EQ(s.target, 0);
    EXPECT_EQ(s.skillTarget, 0);
  }
  int annThree = 0, boFour = 0, annHand = 0, spell = 0;
};

TEST_F(UnsummonTest, OneCreatureOwnOrEnemy) {
  EXPECT_EQ(Unsummon(1, 0, 3), "Ann 12 unsummon Ann  3.\n");
  ExpectInHandAfresh(0, annThree);
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);

  SetUp();
  EXPECT_EQ(Unsummon(-1, 0, 4), "Ann 12 unsummon Bo  4.\n");
  ExpectInHandAfresh(1, boFour);
}

// A missed target is silent; only the form without a side says so.
TEST_F(UnsummonTest, MissedTargets) {
  struct Case {
    int a1, a2, target;
    const char* output;
  };
  const Case cases[] = {
      {1, 0, 7, ""},        // own creature in the hand
      {1, 0, 4, ""},        // Bo's number: Ann's 4 is a land
      {-1, 0, 3, ""},       // Bo's 3 is a land
      {-1, 0, 0, ""},       // no card
      {0, 0, 3, kIllegal},  // no form
      {0, 5, 3, kIllegal},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.target);
    SetUp();
    EXPECT_EQ(Unsummon(t.a1, t.a2, t.target), t.output);
    EXPECT_EQ(players[0].zone[annThree], ZONE_ATTACK);
    EXPECT_EQ(players[1].zone[boFour], ZONE_BLOCK);
    EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  }
}

TEST_F(UnsummonTest, AllCreaturesAndCombatDamageDue) {
  players[1].stats[boFour].combatDamage = 2;  // still to deal its blow: keeps its values
  players[1].stats[boFour].target = 3;
  EXPECT_EQ(Unsummon(0, -1, 0),
            "Ann 12 unsummon Ann  3.\n"
            "Ann 12 unsummon Bo  4.\n");
  ExpectInHandAfresh(0, annThree);
  EXPECT_EQ(players[1].zone[boFour], ZONE_HAND);
  EXPECT_EQ(players[1].stats[boFour].target, 3);
  EXPECT_EQ(players[1].stats[boFour].curPower, 2);
  EXPECT_EQ(players[0].zone[annHand], ZONE_HAND);
}

TEST(RaiseDeadSpell, BringsBackADeadCreatureOnly) {
  StartDuel();
  int dead = PutCreature(1, 2, ZONE_GRAVEYARD, 3, 3, {ATTR_DEATH, ATTR_SHIELD});
  players[1].stats[dead].target = 4;
  players[1].stats[dead].powerBonus = 1;
  int alive = PutCreature(1, 3, ZONE_PLAY, 3, 3);
  PutLand(1, 4, ZONE_GRAVEYARD);
  int annDead = PutCreature(0, 5, ZONE_GRAVEYARD, 1, 1, {ATTR_DEATH});
  struct Case {
    int target;
    const char* output;
  };
  const Case cases[] = {
      {2, "Bo 12 raise Bo  2.\n"},
      {3, kIllegal},  // in play
      {4, kIllegal},  // a land
      {5, kIllegal},  // Ann's dead creature: Bo's 5 is a library land
      {0, kIllegal},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.target);
    int spell = PutSpell(1, 12, ATTR_RAISE_DEAD, 0, 0, t.target);
    SessionResult r = RunOnConsole("", [&] { RaiseDeadSpell(1, spell); });
    EXPECT_EQ(r.output, t.output);
    EXPECT_EQ(players[1].zone[spell], ZONE_GRAVEYARD);
  }
  EXPECT_EQ(players[1].zone[dead], ZONE_HAND);
  EXPECT_FALSE(HasAttribute(1, dead, ATTR_DEATH));
  EXPECT_FALSE(HasAttribute(1, dead, ATTR_SHIELD));
  EXPECT_EQ(players[1].stats[dead].target, 0);
  EXPECT_EQ(players[1].stats[dead].powerBonus, 0);
  EXPECT_EQ(players[1].zone[alive], ZONE_PLAY);
  EXPECT_EQ(players[0].zone[annDead], ZONE_GRAVEYARD);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Ann counters with her spell number 12. Bo's creature spell number 3 waits on the stack; so
// does Ann's own sorcery number 4; Bo's creature number 5 is in play.
TEST(CounterSpell, StackedCardsOnly) {
  struct Case {
    int a1, target;
    const char* output;
    int owner;  // whose card target is
    int zoneAfter;
  };
  const Case cases[] = {
      {-1, 3, "Ann 12 counter spell Bo  3.\n", 1, ZONE_GRAVEYARD},
      {1, 4, "Ann 12 counter spell Ann  4.\n", 0, ZONE_GRAVEYARD},
      {1, 3, "", 0, ZONE_LIBRARY},  // Ann's 3 is a library land
      {-1, 5, "", 1, ZONE_PLAY},
      {-1, 0, "", 1, 0},
      {0, 3, kIllegal, 1, ZONE_STACK},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int boSpell = PutCreature(1, 3, ZONE_STACK, 2, 2, {ATTR_SICKNESS});
    players[1].stats[boSpell].target = 5;
    PutSpell(0, 4, ATTR_DAMAGE, 2, 0, 0);
    PutCreature(1, 5, ZONE_PLAY, 1, 1);
    int spell = PutSpell(0, 12, ATTR_COUNTER_SPELL, t.a1, 0, t.target);
    SessionResult r = RunOnConsole("", [&] { CounterSpell(0, spell); });
    EXPECT_EQ(r.output, t.output);
    if (t.target != 0) {
      EXPECT_EQ(players[t.owner].zone[IndexOf(t.target)], t.zoneAfter);
    }
    EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  }
}

// A creature whose skill waits on the stack is itself in the Stack zone: countering takes the
// creature, with its statuses and links.
TEST(CounterSpell, ACreatureWithItsSkillOnTheStackGoesToTheGraveyard) {
  StartDuel();
  int creature = PutSkillCreature(1, 6, ZONE_STACK, ATTR_POWER, 2, 3, MANA_BLACK);
  SetAttribute(1, creature, ATTR_SHIELD);
  players[1].previousZone[creature] = ZONE_ATTACK;
  int spell = PutSpell(0, 12, ATTR_COUNTER_SPELL, -1, 0, 6);
  SessionResult r = RunOnConsole("", [&] { CounterSpell(0, spell); });
  EXPECT_EQ(r.output, "Ann 12 counter spell Bo  6.\n");
  EXPECT_EQ(players[1].zone[creature], ZONE_GRAVEYARD);
  EXPECT_FALSE(HasAttribute(1, creature, ATTR_LIFE));
  EXPECT_FALSE(HasAttribute(1, creature, ATTR_SHIELD));
  EXPECT_EQ(players[1].stats[creature].skillTarget, 0);
  EXPECT_EQ(players[1].stats[creature].curPower, 0);
}

}  // namespace
