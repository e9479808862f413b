// The tap skills of creatures and artifacts, and tapping lands through the skill prompt.
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "play/casting.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// Ann's permanent 2 in zone with a tap skill of code and the given attributes and cost.
void PutSkilled(int zone, int code, std::initializer_list<int> attributes,
                std::initializer_list<int> cost = {}) {
  // Card 2 always belongs to player 0, whom the prompts call Ann, so a test that types 2 picks
  // this permanent.
  PutPlayCard(0, 2, zone, attributes, {1, 1, 0}, cost);
  // The flag is separate from the code; a row that wants a card without a skill has to clear it
  // again after this helper has run.
  players[0].stats[2].hasTapAbility = 1;
  // The code field is a signed byte, so -128 is the lowest code that can be stored unchanged.
  players[0].stats[2].tapAbilityCode = static_cast<int8_t>(code);
}

// Types card number 2, then any answers its skill asks for, then 0 to leave the prompt, which
// comes back after each use. The effects stay in the global players and SpellStack, so callers
// check those after the call and set up the table before it.
std::string UseOnce(const std::string& answers = "") {
  return RunOnConsole("2\n" + answers + "0\n", [] { UseSkill(true, 0); }).output;
}

// Typed keys are not part of the output, so the refusal, which opens with the player's name,
// follows directly on the prompt. Matching both together shows that nothing was written in
// between.
const char* const kRefusal =
    "Annuse skill No#AnnCan't play any skill. not have skill, not in play ,tap or sickness.\n";

TEST(UseSkill, ManaSkillsFillThePoolAtOnce) {
  struct Case {
    const char* what;
    int type, kind, code;
    int kindIndex, amount;
  };
  // The attribute picks the colour and the units digit the amount. Code 13 on an ATTR_ISLAND
  // creature gives 3 blue, although a tens digit of 1 means white in the paid code -12.
  const Case cases[] = {
      {"artifact of two colourless", ATTR_ARTIFACT, ATTR_COLORLESS, 62, MANA_GENERIC, 2},
      {"creature of one green", ATTR_CREATURE, ATTR_FOREST, 51, MANA_GREEN, 1},
      {"the tens digit does not matter", ATTR_CREATURE, ATTR_ISLAND, 13, MANA_BLUE, 3},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh game: the first leaves two mana in the pool, and the second expects a
    // total of exactly one.
    PlayGame(5, PHASE_DRAW);
    PutSkilled(ZONE_PLAY, c.code, {c.type, c.kind});
    std::string out = UseOnce();
    EXPECT_EQ(players[0].tapped[2], 1) << c.what;
    EXPECT_EQ(players[0].manaTotal, c.amount) << c.what;
    EXPECT_EQ(players[0].manaPool[c.kindIndex], c.amount) << c.what;
    EXPECT_TRUE(StackZoneEmpty()) << c.what;
    // A mana skill does not count as acting, unlike a paid skill, which goes on the stack and sets
    // hasActed to 1.
    EXPECT_EQ(players[0].hasActed, 0) << c.what;
    EXPECT_EQ(out.find("Can't"), std::string::npos) << c.what;
  }
}

// Compares the whole output, so it pins the order Play, Attack, Block, then the pool line and the
// prompt. Code 62 is shown as Tap:CC, one C for each of its two colourless mana.
TEST(UseSkill, ListsPermanentsAndWritesThePrompt) {
  PlayGame(5, PHASE_MAIN1);
  PutSkilled(ZONE_ATTACK, 62, {ATTR_ARTIFACT, ATTR_COLORLESS});
  SessionResult r = RunOnConsole("0\n", [] { UseSkill(true, 0); });
  EXPECT_EQ(r.output, EmptyListing("Play") + Spaces(34) + "[Attack]\n" +
                          "  2 [  1]Artifact  Cost( 0-) Tap:CC  [Untap] target=[0]\n" + Spaces(69) +
                          "[1]\n" + EmptyListing("Block") + "0. Nothing to do\n" +
                          PoolLine("Ann", 0, "") + "Annuse skill No#");
}

TEST(UseSkill, RefusedWithTheLineOrSilently) {
  struct Case {
    const char* what;
    void (*arrange)();
    bool refused;  // the refusal line; otherwise nothing is written
  };
  // The loud rows are cards in the wrong state: sick, tapped or not in play. The silent ones have
  // no skill, cannot pay, or have a skill that leads nowhere. A card without a skill is silent
  // too, although the refusal line mentions that case.
  const Case cases[] = {
      {"sickness",
       [] {
         PutSkilled(ZONE_PLAY, 51, {ATTR_CREATURE, ATTR_FOREST, ATTR_SICKNESS});
       },
       true},
      {"tapped",
       [] {
         PutSkilled(ZONE_PLAY, 51, {ATTR_CREATURE, ATTR_FOREST});
         players[0].tapped[2] = 1;
       },
       true},
      {"in the hand",
       [] {
         PutSkilled(ZONE_HAND, 51, {ATTR_CREATURE, ATTR_FOREST});
       },
       true},
      {"no skill",
       [] {
         PutSkilled(ZONE_PLAY, 51, {ATTR_CREATURE});
         // Undoes the flag PutSkilled has just set; the code 51 stays behind, so the flag alone
         // must stop the skill.
         players[0].stats[2].hasTapAbility = 0;
       },
       false},
      {"code 10", [] { PutSkilled(ZONE_PLAY, 10, {ATTR_CREATURE}); }, false},
      {"paid skill with no black", [] { PutSkilled(ZONE_PLAY, -31, {ATTR_CREATURE}); }, false},
      {"power skill with neither green nor black",
       [] {
         PutSkilled(ZONE_PLAY, 2, {ATTR_CREATURE, ATTR_POWER}, {1, 0, 0, 0, 1, 0});
       },
       false},
      {"free skill with no effect", [] { PutSkilled(ZONE_PLAY, 3, {ATTR_CREATURE}); }, false},
  };
  for (const Case& c : cases) {
    PlayGame(5, PHASE_MAIN1);
    // One white mana gives a wrongful payment something to take, yet cannot pay for -31, which
    // costs one black.
    players[0].manaTotal = 1;
    players[0].manaPool[MANA_WHITE] = 1;
    uint8_t zoneBefore = 0;
    c.arrange();
    // Read after arrange, because the rows put the card in different zones and one of them taps it
    // beforehand.
    zoneBefore = players[0].zone[2];
    uint8_t tappedBefore = players[0].tapped[2];
    std::string out = UseOnce();
    EXPECT_EQ(out.find(kRefusal) != std::string::npos, c.refused) << c.what;
    // Looks for any "Can't", so a silent row also fails on a refusal worded differently from
    // kRefusal.
    EXPECT_EQ(out.find("Can't") != std::string::npos, c.refused) << c.what;
    EXPECT_EQ(players[0].zone[2], zoneBefore) << c.what;
    EXPECT_EQ(players[0].tapped[2], tappedBefore) << c.what;
    EXPECT_EQ(players[0].manaTotal, 1) << c.what;
    EXPECT_EQ(players[0].hasActed, 0) << c.what;
  }
}

// A negative code is a price: -12 costs two white and -21 one blue. From three white and one blue,
// the two skills take three mana and leave one white.
TEST(UseSkill, PaidSkillsPayTheirColourAndWaitOnTheStack) {
  PlayGame(5, PHASE_ATTACK);
  PutSkilled(ZONE_BLOCK, -12, {ATTR_CREATURE, ATTR_DAMAGE});
  PutPlayCard(0, 3, ZONE_PLAY, {ATTR_CREATURE, ATTR_DAMAGE}, {1, 1, 0});
  players[0].stats[3].hasTapAbility = 1;
  players[0].stats[3].tapAbilityCode = -21;
  players[0].manaTotal = 4;
  players[0].manaPool[MANA_WHITE] = 3;
  players[0].manaPool[MANA_BLUE] = 1;
  std::string keys =
      "2\n"   // two W
      "3\n"   // one U
      "0\n";  // done
  SessionResult r = RunOnConsole(keys, [] { UseSkill(true, 0); });
  EXPECT_EQ(players[0].manaTotal, 1);
  EXPECT_EQ(players[0].manaPool[MANA_WHITE], 1);
  EXPECT_EQ(players[0].manaPool[MANA_BLUE], 0);
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
  // The card leaves its zone while it waits on the stack, so previousZone has to keep where it
  // came from, here a different zone for each card.
  EXPECT_EQ(players[0].previousZone[2], ZONE_BLOCK);
  EXPECT_EQ(players[0].previousZone[3], ZONE_PLAY);
  EXPECT_EQ(players[0].tapped[2], 1);
  // Entries are stored in the order of use, the first at index 0.
  EXPECT_EQ(SpellStack[0].cardNumber, 2);
  EXPECT_EQ(SpellStack[1].cardNumber, 3);
  EXPECT_EQ(players[0].hasActed, 1);
  EXPECT_EQ(r.output.find("Can't"), std::string::npos);
}

// Here the units digit 8 is the price, so nine colourless mana leave one.
TEST(UseSkill, TheWidestPaidCodeIsEightColourless) {
  PlayGame(5, PHASE_MAIN1);
  PutSkilled(ZONE_PLAY, -128, {ATTR_CREATURE, ATTR_LOSE_LIFE});
  players[0].manaTotal = 9;
  players[0].manaPool[MANA_GENERIC] = 9;
  UseOnce();
  EXPECT_EQ(players[0].manaPool[MANA_GENERIC], 1);
  EXPECT_EQ(players[0].manaTotal, 1);
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
}

TEST(UseSkill, DrawAndDiscardWaitsOnTheStackFromItsZone) {
  PlayGame(5, PHASE_MAIN1);
  PutSkilled(ZONE_ATTACK, 1, {ATTR_CREATURE, ATTR_DRAW_AND_DISCARD});
  UseOnce();
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
  EXPECT_EQ(players[0].previousZone[2], ZONE_ATTACK);
  EXPECT_EQ(players[0].tapped[2], 1);
  EXPECT_EQ(SpellStack[0].isPlayer0, 1);
  EXPECT_EQ(SpellStack[0].cardNumber, 2);
}

// A green cost offers the owner's creatures and a black one the opponent's. Cards 2 and 3 are
// Ann's and card 4 is the opponent's, so the answer 4 is refused for green and accepted for black.
TEST(UseSkill, PowerSkillsTakeTheirSideFromTheCost) {
  struct Case {
    const char* what;
    int costKind;
    const char* answer;
    bool used;
    const char* listed;  // the creature lines of the offered side's Play listing
    int count;
  };
  const Case cases[] = {
      // The skill user itself is among its owner's creatures.
      {"green: own creature", MANA_GREEN, "3\n", true,
       "  2 [  1]Creature  Cost( 0-G) P/T( 1/ 1)  Tap: +2/+2 to creature  [Untap] target=[0] "
       "P/T(0/0)\n"
       "  3 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(0/0)\n",
       2},
      {"green: an opponent's number is refused", MANA_GREEN, "4\n", false,
       "  2 [  1]Creature  Cost( 0-G) P/T( 1/ 1)  Tap: +2/+2 to creature  [Untap] target=[0] "
       "P/T(0/0)\n"
       "  3 [  2]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(0/0)\n",
       2},
      {"black: the opponent's creature", MANA_BLACK, "4\n", true,
       "  4 [  1]Creature  Cost( 0-) P/T( 4/ 4)   [Untap] target=[0] P/T(0/0)\n", 1},
  };
  for (const Case& c : cases) {
    PlayGame(5, PHASE_MAIN1);
    int8_t cost[6] = {};
    cost[c.costKind] = 1;
    PutSkilled(ZONE_PLAY, 2, {ATTR_CREATURE, ATTR_POWER},
               {cost[0], cost[1], cost[2], cost[3], cost[4], cost[5]});
    PutPlayCard(0, 3, ZONE_PLAY, {ATTR_CREATURE}, {1, 1, 0});
    PutPlayCard(1, 4, ZONE_PLAY, {ATTR_CREATURE}, {4, 4, 0});
    std::string out = UseOnce(c.answer);
    // The listing expected between the two prompts. It covers one side only, so a creature from
    // the wrong side would break the match.
    std::string side = Spaces(34) + "[Play][Creature]\n" + c.listed + Spaces(69) + "[" +
                       std::to_string(c.count) + "]\n" + EmptyListing("Attack", "Creature") +
                       EmptyListing("Block", "Creature") + "0. Nothing to do\n" +
                       "Ann power Creature No#";
    EXPECT_NE(out.find("Annuse skill No#" + side), std::string::npos) << c.what;
    EXPECT_EQ(players[0].zone[2], c.used ? ZONE_STACK : ZONE_PLAY) << c.what;
    EXPECT_EQ(players[0].tapped[2], c.used ? 1 : 0) << c.what;
    // Turns the typed digit into a card number, '3' into 3, which works only for one-digit
    // answers. A refused answer must leave the target at 0.
    EXPECT_EQ(players[0].stats[2].skillTarget, c.used ? c.answer[0] - '0' : 0) << c.what;
  }
}

// The land is placed without PutSkilled, so no tap skill is set up for it; its ATTR_SWAMP alone
// yields one black.
TEST(UseSkill, LandsTapThroughTheSkillPrompt) {
  PlayGame(5, PHASE_ENDING);
  PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_SWAMP});
  std::string out = UseOnce();
  EXPECT_EQ(players[0].tapped[2], 1);
  EXPECT_EQ(players[0].manaPool[MANA_BLACK], 1);
  EXPECT_EQ(players[0].manaTotal, 1);
  EXPECT_EQ(out.find("Can't"), std::string::npos);
  // No new game is dealt in between, so the land is still tapped from the first use and the same
  // keys now bring the refusal.
  out = UseOnce();  // tapped now
  EXPECT_NE(out.find(kRefusal), std::string::npos);
}

// With life below zero the call must return before it lists or asks anything, so the script holds
// no keys and the output stays empty.
TEST(UseSkill, TheDeadUseNoSkill) {
  PlayGame(5, PHASE_MAIN1);
  players[0].life = -2;
  SessionResult r = RunOnConsole("", [] { UseSkill(true, 0); });
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exitCode, -1);
}

}  // namespace
