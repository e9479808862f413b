// Damage and life: the damage spell's forms, gain life, the drain and the three life skills.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "core/game_state.h"
#include "stack/effects.h"
#include "support/effects_fixtures.h"
#include "support/session.h"

namespace {

// Ann's damage spell number 12 against Bo, whose 2/2 creature is number 3 and whose number 4
// is a creature in the hand.
struct DamageCase {
  // Printed when a case fails and also turned into the test's name, so the texts must still differ
  // once spaces and punctuation are dropped.
  const char* what;
  // The signs of the two amounts choose the form. A positive a1 hits the player, a positive a2
  // hits the target creature, and both may apply in one cast.
  int a1;
  int a2;
  // A card number as stored in the spell, not a position in the arrays.
  int target;
  const char* output;
  int boLife;
  // Stays 2 in the cases that aim elsewhere or do nothing, which shows that a missed target does
  // not fall back on this creature.
  int creatureToughness;  // Bo's number 3 afterwards
  int creatureZone;
  // An illegal target still spends the spell; it stays in zone Stack only when neither amount has
  // an effect.
  bool spent;  // the spell went to the Graveyard
};

void PrintTo(const DamageCase& t, std::ostream* os) {
  *os << t.what;
}

// Each DamageCase runs as a test of its own on a freshly started duel.
class DamageSpellTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageSpellTest, HitsPlayerAndCreature) {
  const DamageCase& t = GetParam();
  StartDuel();
  // The number 12 is what the messages show; the returned value is the position used to index the
  // zone and stats arrays. The two must not be mixed up.
  int spell = PutSpell(0, 12, ATTR_DAMAGE, t.a1, t.a2, t.target);
  int creature = PutCreature(1, 3, ZONE_PLAY, 2, 2);
  // Gives target 4 a real creature that is not on the table, so that case fails because of the
  // zone and not because the number is missing.
  PutCreature(1, 4, ZONE_HAND, 2, 2);
  SessionResult r = RunOnConsole("", [&] { DamageSpell(0, spell); });
  EXPECT_EQ(r.output, t.output);
  EXPECT_EQ(players[1].life, t.boLife);
  // The one-sided forms leave the caster's life alone, whatever happens to the target.
  EXPECT_EQ(players[0].life, 20);
  EXPECT_EQ(players[1].stats[creature].curToughness, t.creatureToughness);
  EXPECT_EQ(players[1].zone[creature], t.creatureZone);
  EXPECT_EQ(players[0].zone[spell], t.spent ? ZONE_GRAVEYARD : ZONE_STACK);
  // A spent spell leaves a sound state; one left in zone Stack waits for the resolution step
  // to put it away.
  if (t.spent) {
    EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DamageSpellTest,
    ::testing::Values(
        DamageCase{"player", 3, 0, 3, "Ann 12 deal 3 damages Bo to 17\n", 17, 2, ZONE_PLAY, true},
        // The creature's part continues the player's line directly.
        DamageCase{"player and creature", 1, 1, 3,
                   "Ann 12 deal 1 damages Bo to 19and deal 1 damages to Bo  3_1.\n", 19, 1,
                   ZONE_PLAY, true},
        DamageCase{"player and creature, lethal", 2, 2, 3,
                   "Ann 12 deal 2 damages Bo to 18and deal 2 damages to Bo  3_0.\nBo  3 death.\n",
                   18, 0, ZONE_GRAVEYARD, true},
        DamageCase{"player and a creature in the hand", 1, 1, 4,
                   "Ann 12 deal 1 damages Bo to 19and Illegal target Bo  4.\n", 19, 2, ZONE_PLAY,
                   true},
        // No card carries 0 or 13: the stored number is shown.
        DamageCase{"player and no card", 1, 1, 0,
                   "Ann 12 deal 1 damages Bo to 19and Illegal target Bo  0.\n", 19, 2, ZONE_PLAY,
                   true},
        DamageCase{"player and a number past the deck", 1, 1, 13,
                   "Ann 12 deal 1 damages Bo to 19and Illegal target Bo 13.\n", 19, 2, ZONE_PLAY,
                   true},
        DamageCase{"creature", 0, 2, 3, "Ann 12 deal 2 damages to Bo  3_0.\nBo  3 death.\n", 20, 0,
                   ZONE_GRAVEYARD, true},
        DamageCase{"creature, negative first amount", -1, 1, 3,
                   "Ann 12 deal 1 damages to Bo  3_1.\n", 20, 1, ZONE_PLAY, true},
        DamageCase{"creature in the hand", 0, 2, 4, "               Illegal target.\n", 20, 2,
                   ZONE_PLAY, true},
        DamageCase{"creature number 0", 0, 2, 0, "               Illegal target.\n", 20, 2,
                   ZONE_PLAY, true},
        DamageCase{"nothing: no amounts", 0, 0, 3, "", 20, 2, ZONE_PLAY, false},
        DamageCase{"nothing: both negative", -2, -1, 3, "", 20, 2, ZONE_PLAY, false},
        DamageCase{"nothing: a negative second amount alone", 0, -3, 3, "", 20, 2, ZONE_PLAY,
                   false}),
    [](const ::testing::TestParamInfo<DamageCase>& param) {
      // Test names may hold only letters, digits and underscores, so the rest is dropped: "player
      // and creature, lethal" becomes "playerandcreaturelethal". The cast is needed because
      // isalnum is undefined for negative char values.
      std::string name;
      for (const char* ch = param.param.what; *ch != 0; ++ch)
        if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
      return name;
    });

// Slots above the deck keep an earlier, bigger deck's cards: a creature in play there carrying
// number 0 or 13 must never be reached by a target of 0 or 13.
TEST(DamageSpell, TargetsOutsideTheDeckReachNoLeftoverCard) {
  for (int stored : {0, 13}) {
    SCOPED_TRACE(stored);
    StartDuel();
    int leftover = 40;
    PutCard(1, leftover, stored, ZONE_PLAY, {ATTR_CREATURE, ATTR_LIFE});
    // With toughness 1, the spell's 1 damage would be lethal, so reaching this card by mistake
    // would show in both its toughness and its zone.
    players[1].stats[leftover].curToughness = 1;
    int spell = PutSpell(0, 12, ATTR_DAMAGE, 0, 1, stored);
    SessionResult r = RunOnConsole("", [&] { DamageSpell(0, spell); });
    EXPECT_EQ(r.output, "               Illegal target.\n");
    EXPECT_EQ(players[1].stats[leftover].curToughness, 1);
    EXPECT_EQ(players[1].zone[leftover], ZONE_PLAY);
  }
}

TEST(DamageSpell, TheSecondOfTwoFindsItsTargetDead) {
  StartDuel();
  // Both spells hold the number 3 and look it up when they resolve. The first takes the creature
  // from 2 to 0 and it leaves play at once, so the second finds no legal target but is spent all
  // the same.
  int first = PutSpell(0, 12, ATTR_DAMAGE, 0, 2, 3);
  int second = PutSpell(0, 11, ATTR_DAMAGE, 0, 2, 3);
  int creature = PutCreature(1, 3, ZONE_PLAY, 2, 2);
  SessionResult r = RunOnConsole("", [&] {
    DamageSpell(0, first);
    DamageSpell(0, second);
  });
  EXPECT_EQ(r.output,
            "Ann 12 deal 2 damages to Bo  3_0.\n"
            "Bo  3 death.\n"
            "               Illegal target.\n");
  EXPECT_EQ(players[1].zone[creature], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[second], ZONE_GRAVEYARD);
}

// Bo casts: the caster and the opponent swap in every name and life total.
TEST(DamageSpell, PlayerOneCastingNamesAnnAsTheOpponent) {
  StartDuel();
  int spell = PutSpell(1, 9, ATTR_DAMAGE, 2, 1, 5);
  // An attacking creature can be targeted just like one in zone Play. The spell deals 2 to Ann (20
  // to 18) and 1 to her creature (3 to 2).
  int creature = PutCreature(0, 5, ZONE_ATTACK, 3, 3);
  SessionResult r = RunOnConsole("", [&] { DamageSpell(1, spell); });
  EXPECT_EQ(r.output, "Bo  9 deal 2 damages Ann to 18and deal 1 damages to Ann  5_2.\n");
  EXPECT_EQ(players[0].life, 18);
  EXPECT_EQ(players[1].life, 20);
  EXPECT_EQ(players[0].stats[creature].curToughness, 2);
}

// Everyone loses 2: Ann's 2/3 (number 2) and shielded 1/1 (number 5), Bo's 2/2 (number 1) and
// 3/5 (number 4). Each line on its own, the caster's creatures first, each checked at once.
TEST(DamageSpell, EveryoneFormWalksBothSidesInNumberOrder) {
  StartDuel();
  // A negative first amount with a second amount of 0 selects this form, and its size is the
  // damage. With a negative second amount, as in the table above, the same -2 does nothing.
  int spell = PutSpell(0, 12, ATTR_DAMAGE, -2, 0, 0);
  int annTwo = PutCreature(0, 2, ZONE_PLAY, 2, 3);
  // Loses 2 from toughness 1 and reaches -1. The shield then saves it: the message shows the -1
  // first, and the creature comes back with toughness 1.
  int annFive = PutCreature(0, 5, ZONE_BLOCK, 1, 1, {ATTR_SHIELD});
  // Not on the table, so it must be neither damaged nor mentioned in the output.
  int annHand = PutCreature(0, 7, ZONE_HAND, 1, 1);
  int boOne = PutCreature(1, 1, ZONE_ATTACK, 2, 2);
  int boFour = PutCreature(1, 4, ZONE_PLAY, 3, 5);
  // Bo's instant waiting on the stack keeps what it aims at.
  int waiting = PutSpell(1, 8, ATTR_POWER, 1, 1, 4);
  WaitOnStack(1, 8);
  SessionResult r = RunOnConsole("", [&] { DamageSpell(0, spell); });
  // Both life totals come first, then the creatures. A death or regeneration line follows directly
  // after the hit that caused it, before the next creature is damaged. Numbers are padded to two
  // characters, and the figure after the underscore is the toughness left.
  EXPECT_EQ(r.output,
            "Ann 12 deal 2 damages Ann to 18\n"
            " and Ann 12 deal 2 damages Bo to 18\n"
            " and Ann 12 deal 2 damages to Ann  2_1.\n"
            " and Ann 12 deal 2 damages to Ann  5_-1.\n"
            "Ann  5 regenerate.\n"
            " and Ann 12 deal 2 damages to Bo  1_0.\n"
            "Bo  1 death.\n"
            " and Ann 12 deal 2 damages to Bo  4_3.\n");
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[annFive], ZONE_PLAY);  // out of the block, tapped
  EXPECT_EQ(players[0].tapped[annFive], 1);
  EXPECT_EQ(players[0].stats[annFive].curToughness, 1);
  EXPECT_EQ(players[0].stats[annHand].curToughness, 1);
  EXPECT_EQ(players[1].zone[boOne], ZONE_GRAVEYARD);
  // Survivors keep fighting with what they have left.
  EXPECT_EQ(players[0].stats[annTwo].curPower, 2);
  EXPECT_EQ(players[0].stats[annTwo].curToughness, 1);
  // Damage takes toughness only: the 3/5 becomes a 3/3 with its power unchanged.
  EXPECT_EQ(players[1].stats[boFour].curPower, 3);
  EXPECT_EQ(players[1].stats[boFour].curToughness, 3);
  // The target survived with 3 toughness, so the waiting spell must still aim at number 4 and
  // still be on the stack.
  EXPECT_EQ(players[1].stats[waiting].target, 4);
  EXPECT_EQ(players[1].zone[waiting], ZONE_STACK);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// One table serves both spells. The gain changes the caster alone, while the drain adds the full
// amount to the caster even when the opponent has less: with 2 life left and a drain of 3, Ann
// still goes from 20 to 23 and Bo to -1.
TEST(LifeSpells, GainAndDrain) {
  struct Case {
    int effect;
    int caster;
    int a1;
    int opponentLife;
    const char* output;
    int casterAfter;
    int opponentAfter;
  };
  const Case cases[] = {
      {ATTR_GAIN_LIFE, 0, 4, 20, "Ann 12 got 4 life points to 24\n", 24, 20},
      {ATTR_GAIN_LIFE, 1, 1, 20, "Bo 12 got 1 life points to 21\n", 21, 20},
      // The opponent's loss comes first and may go below 0; no full stop.
      {ATTR_LOSE_LIFE, 0, 3, 2, "Ann 12 got 3 life points to 23 and Bo lose 3 life points to -1\n",
       23, -1},
      {ATTR_LOSE_LIFE, 1, 5, 20, "Bo 12 got 5 life points to 25 and Ann lose 5 life points to 15\n",
       25, 15},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int opponent = Opponent(t.caster);
    // Set after StartDuel, which puts both players at 20 and would overwrite it.
    players[opponent].life = static_cast<int16_t>(t.opponentLife);
    int spell = PutSpell(t.caster, 12, t.effect, t.a1, 0, 0);
    SessionResult r = RunOnConsole("", [&] {
      if (t.effect == ATTR_GAIN_LIFE)
        GainLifeSpell(t.caster, spell);
      else
        LoseLifeSpell(t.caster, spell);
    });
    EXPECT_EQ(r.output, t.output);
    EXPECT_EQ(players[t.caster].life, t.casterAfter);
    EXPECT_EQ(players[opponent].life, t.opponentAfter);
    EXPECT_EQ(players[t.caster].zone[spell], ZONE_GRAVEYARD);
  }
}

// The second amount is 5 here to show that neither spell falls back on it. Unlike the damage
// spell, a negative first amount has no special form, and both spells stay in zone Stack without a
// message.
TEST(LifeSpells, NoPositiveAmountDoesNothing) {
  for (int a1 : {0, -3}) {
    StartDuel();
    int gain = PutSpell(0, 12, ATTR_GAIN_LIFE, a1, 5, 0);
    int drain = PutSpell(0, 11, ATTR_LOSE_LIFE, a1, 5, 0);
    SessionResult r = RunOnConsole("", [&] {
      GainLifeSpell(0, gain);
      LoseLifeSpell(0, drain);
    });
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(players[0].life, 20);
    EXPECT_EQ(players[1].life, 20);
    EXPECT_EQ(players[0].zone[gain], ZONE_STACK);
    EXPECT_EQ(players[0].zone[drain], ZONE_STACK);
  }
}

// Life totals never wrap round, however far they go.
TEST(LifeSpells, LifeStopsAtTheEdgesOfItsRange) {
  StartDuel();
  // Seven below the top of a 16-bit number, with the opponent eight above the bottom. A drain of
  // 100 would give 32860 and -32860, so both totals are held at the limits; the message still
  // names the full 100 next to the limited totals.
  players[0].life = 32760;
  players[1].life = -32760;
  int drain = PutSpell(0, 12, ATTR_LOSE_LIFE, 100, 0, 0);
  SessionResult r = RunOnConsole("", [&] { LoseLifeSpell(0, drain); });
  EXPECT_EQ(r.output,
            "Ann 12 got 100 life points to 32767 and Bo lose 100 life points to -32768\n");
  EXPECT_EQ(players[0].life, 32767);
  EXPECT_EQ(players[1].life, -32768);
}

// Ann's creature number 7, back in the Attack zone, used a life skill.
TEST(LifeSkills, TakeTheLastDigitOfTheCode) {
  // The amount is the last decimal digit of the code with the sign ignored: -41 gives 1, -14 gives
  // 4, 10 gives 0. At -128, the lowest signed byte, the digit is 8.
  struct Case {
    int effect;
    int code;
    const char* output;
    int annLife;
    int boLife;
  };
  const Case cases[] = {
      {ATTR_DAMAGE, -41, "Ann  7 deal 1 damages to Bo to 19\n", 20, 19},
      {ATTR_DAMAGE, 10, "Ann  7 deal 0 damages to Bo to 20\n", 20, 20},  // 0 still writes
      {ATTR_GAIN_LIFE_EFFECT, -14, "Ann  7 gain life 4 life to Ann to 24\n", 24, 20},
      {ATTR_LOSE_LIFE, -43, "Ann  7 use loselife 3 life to Bo to 17\n", 20, 17},
      {ATTR_LOSE_LIFE, -128, "Ann  7 use loselife 8 life to Bo to 12\n", 20, 12},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.output);
    StartDuel();
    int creature = PutSkillCreature(0, 7, ZONE_ATTACK, t.effect, t.code, 0, 0);
    SessionResult r = RunOnConsole("", [&] {
      if (t.effect == ATTR_DAMAGE)
        DamageSkill(0, creature);
      else if (t.effect == ATTR_GAIN_LIFE_EFFECT)
        GainLifeSkill(0, creature);
      else
        LoseLifeSkill(0, creature);
    });
    EXPECT_EQ(r.output, t.output);
    EXPECT_EQ(players[0].life, t.annLife);
    EXPECT_EQ(players[1].life, t.boLife);
    // A skill does not use up its card: the creature stays where it was, while a spell that took
    // effect goes to the Graveyard.
    EXPECT_EQ(players[0].zone[creature], ZONE_ATTACK);
  }
}

TEST(LifeSkills, PlayerOneUsesThemAgainstAnn) {
  StartDuel();
  // The last digit of -45 is 5, so Ann goes from 20 to 15. The skill is used from zone Play here,
  // and the names swap with the side that owns the creature.
  int creature = PutSkillCreature(1, 2, ZONE_PLAY, ATTR_DAMAGE, -45, 0, 0);
  SessionResult r = RunOnConsole("", [&] { DamageSkill(1, creature); });
  EXPECT_EQ(r.output, "Bo  2 deal 5 damages to Ann to 15\n");
  EXPECT_EQ(players[0].life, 15);
}

}  // namespace
