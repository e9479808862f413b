// Casting creatures, artifacts, sorceries and instants: timing, costs and targets.
#include "play/casting.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "game/action_menu.h"
#include "stack/stack.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// True when the stack holds exactly one entry, for the given owner and card number. `owner` is the
// isPlayer0 flag, so 1 means Ann and 0 means Bob. An entry's slot is its index plus one, and slot
// 0 at index 1 shows that nothing lies above the first.
bool OnlyEntry(uint8_t owner, int16_t number) {
  return SpellStack[0].slot == 1 && SpellStack[0].isPlayer0 == owner &&
         SpellStack[0].cardNumber == number && SpellStack[1].slot == 0;
}

// Sets the total and the green count together, because casting checks and lowers both. It
// overwrites the green count instead of adding to it and leaves the other colours alone.
void GiveGreen(int p, int amount) {
  players[p].manaTotal = static_cast<int16_t>(amount);
  players[p].manaPool[MANA_GREEN] = static_cast<int8_t>(amount);
}

// Compared character by character with the console output. It names Ann, so it fits only cases
// where player 0 is refused.
const std::string kCreatureTiming =
    "Ann can't play creature now. Stack not empty or not in main phase.\n";

// CastCreature keeps asking after a cast and after a refusal, and only 0 ends it. One run can
// therefore show both the successful cast and its effect on the next attempt.
TEST(CastCreature, CastsOneAndThenWaitsForTheStack) {
  PlayGame(5, PHASE_MAIN1);
  // The first braces after the attributes hold power, toughness and total cost. The second hold
  // the cost by kind, generic first and green last. Here 1 generic and 1 green make the total of
  // 2, listed as "2-G1" with P/T 2/3.
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE}, {2, 3, 2}, {1, 0, 0, 0, 0, 1});
  PutPlayCard(0, 3, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 0});
  // Tapped beforehand, so the 0 expected at the end proves that the cast clears the flag.
  players[0].tapped[2] = 1;
  GiveGreen(0, 2);
  std::string keys =
      "2\n"   // Cast Creature No# 2: paid with both G
      "3\n"   // the second waits: the first is in zone Stack
      "0\n";  // done
  SessionResult r = RunOnConsole(keys, [] { CastCreature(true, 0); });
  const std::string two = "  2 [  1]Creature  Cost( 2-G1) P/T( 2/ 3) \n";
  const std::string three = "  3 [  2]Creature  Cost( 0-) P/T( 1/ 1) \n";
  const std::string threeAlone = "  3 [  1]Creature  Cost( 0-) P/T( 1/ 1) \n";
  const std::string header = Spaces(34) + "[Hand][Creature]\n";
  // The number in brackets on a card's line is its position in the listing, and the one at the
  // bottom is the count. Card 3 is therefore [2] here and [1] once card 2 has left the hand.
  std::string expected = header + two + three + Spaces(69) + "[2]\n" + "0. Nothing to do\n" +
                         PoolLine("Ann", 2, "GG") + "Cast Creature No#";
  // Two more menus follow: one after the cast, answered with 3 and refused, and one after that
  // refusal, answered with 0. Only the first is therefore followed by the timing line. The pool is
  // already empty in both.
  for (int i = 0; i < 2; ++i)
    expected += header + threeAlone + Spaces(69) + "[1]\n" + "0. Nothing to do\n" +
                PoolLine("Ann", 0, "") + "Cast Creature No#" + (i == 0 ? kCreatureTiming : "");
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
  EXPECT_EQ(players[0].tapped[2], 0);
  EXPECT_TRUE(OnlyEntry(1, 2));
  // Sickness and current toughness are set at the cast, while the creature is still on the stack,
  // not when it reaches Play.
  EXPECT_TRUE(HasAttribute(0, 2, ATTR_SICKNESS));
  EXPECT_EQ(players[0].stats[2].curToughness, 3);
  EXPECT_EQ(players[0].manaTotal, 0);
  EXPECT_EQ(players[0].manaPool[MANA_GREEN], 0);
  EXPECT_EQ(players[0].hasActed, 1);
  EXPECT_EQ(players[0].zone[3], ZONE_HAND);
}

TEST(CastCreature, AsInstantAnyTimeAndHasteWithoutSickness) {
  // Bob, in Ann's ATTACK phase, on top of Ann's entry.
  PlayGame(5, PHASE_ATTACK);
  // An occupied stack and a phase other than main each rule out a normal creature, so only
  // ATTR_AS_INSTANT can let this one through.
  PutPlayCard(0, 1, ZONE_STACK, {ATTR_INSTANT});
  PushStack(1, 1);
  PutPlayCard(1, 4, ZONE_HAND, {ATTR_CREATURE, ATTR_AS_INSTANT, ATTR_HASTE}, {1, 1, 0});
  // Stops the test if the fixture did not store haste; otherwise the sickness check at the end
  // would fail for a misleading reason.
  ASSERT_TRUE(HasAttribute(1, 4, ATTR_HASTE));
  // Set in advance so that its absence afterwards shows the cast removing it, not merely failing
  // to add it.
  SetAttribute(1, 4, ATTR_SICKNESS);
  RunOnConsole("4\n0\n", [] { CastCreature(false, 1); });
  EXPECT_EQ(players[1].zone[4], ZONE_STACK);
  EXPECT_EQ(SpellStack[1].slot, 2);
  EXPECT_EQ(SpellStack[1].isPlayer0, 0);
  EXPECT_EQ(SpellStack[1].cardNumber, 4);
  EXPECT_FALSE(HasAttribute(1, 4, ATTR_SICKNESS));
}

// Each row types one number at the same hand and must leave the stack empty and the mana
// untouched. Only the phase, the turn and the typed number vary.
TEST(CastCreature, Refusals) {
  const std::string noMana = "\n" + Spaces(12) + "Ann can't play mana not enough.\n";
  struct Case {
    const char* what;
    int phase;
    bool ownTurn;
    const char* typed;
    // Must follow the first prompt directly. When it is empty, the text comparison proves only
    // that the prompt appeared, and the row rests on the stack and mana checks.
    std::string written;  // after the prompt
  };
  // Card 2 has a total of 3 but asks for only 2 green, and Ann has exactly 2 green. The colour
  // check alone would accept it, so the first row fails on 3 > 2. Card 3 is free, so its rows can
  // fail only on timing.
  const Case cases[] = {
      {"total above the pool, colours fit", PHASE_MAIN1, true, "2\n", noMana},
      {"a land", PHASE_MAIN2, true, "1\n", noMana},
      {"above the deck", PHASE_MAIN1, true, "9\n", noMana},
      {"not a main phase", PHASE_UPKEEP, true, "3\n", kCreatureTiming},
      {"the opponent's turn", PHASE_MAIN1, false, "3\n", kCreatureTiming},
      {"a negative number", PHASE_MAIN1, true, "-3\n", ""},
      {"0 outside a main phase", PHASE_ATTACK, true, "", ""},
  };
  for (const Case& c : cases) {
    PlayGame(5, c.phase);
    activeIsPlayer0 = c.ownTurn;
    PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
    PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 3}, {0, 0, 0, 0, 0, 2});
    PutPlayCard(0, 3, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 0});
    PutCard(0, 9, 9, ZONE_HAND, {ATTR_CREATURE});  // a leftover slot above the deck
    GiveGreen(0, 2);
    // The final 0 leaves the casting loop after the refusal. In the row with nothing typed it is
    // the only answer given.
    std::string keys = std::string(c.typed) + "0\n";
    SessionResult r = RunOnConsole(keys, [] { CastCreature(true, 0); });
    std::string last = "Cast Creature No#";
    std::string tail = last + c.written;
    // The prompt is written again after a refusal, so the first occurrence is the one that the
    // typed number answered.
    size_t first = r.output.find(last);
    ASSERT_NE(first, std::string::npos) << c.what;
    EXPECT_EQ(r.output.substr(first, tail.size()), tail) << c.what;
    EXPECT_TRUE(StackZoneEmpty()) << c.what;
    EXPECT_EQ(players[0].manaTotal, 2) << c.what;
  }
}

TEST(CastCreature, TheDeadCannotCast) {
  // Both casting functions must turn a dead player away with the same line. No keys are supplied
  // and the output must be that line alone, so neither a listing nor a prompt may come first.
  for (void (*cast)(bool, int) : {CastCreature, CastSpell}) {
    PlayGame(5, PHASE_MAIN1);
    players[0].life = 0;
    SessionResult r = RunOnConsole("", [&] { cast(true, 0); });
    EXPECT_EQ(r.output, "Ann can't play any spells now. you are already death.\n");
  }
}

TEST(CastCreature, NegativeGenericPaysItsColourAndWritesManaError) {
  PlayGame(5, PHASE_MAIN1);
  // Generic -1 and green 1 add up to a total cost of 0. The green mana is still taken, from 1 to
  // 0, while manaTotal drops by 0 and stays at 1.
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 0}, {-1, 0, 0, 0, 0, 1});
  GiveGreen(0, 1);
  SessionResult r = RunOnConsole("2\n0\n", [] { CastCreature(true, 0); });
  EXPECT_NE(r.output.find("Cast Creature No#" + Spaces(20) + "Mana error" + Spaces(34)),
            std::string::npos);
  EXPECT_EQ(players[0].manaTotal, 1) << "lowered by the total cost, 0";
  EXPECT_EQ(players[0].manaPool[MANA_GREEN], 0);
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
}

TEST(CastCreature, AfterPlayerKeyTheEntryNamesTheCardThatMoved) {
  // P turns the flag: Ann's cards are looked up by Bob's numbers. Ann's card 2 carries the
  // number 3, so typing 2 (Bob's card 2) moves Ann's card 2, and the entry must say (Ann, 3).
  PlayGame(5, PHASE_MAIN1);
  // The second argument is the card slot and the third its number, which differ here on purpose.
  // ATTR_AS_INSTANT keeps the outcome independent of how the turned flag affects the timing check.
  PutCard(0, 2, 3, ZONE_HAND, {ATTR_CREATURE, ATTR_AS_INSTANT});
  PutCard(0, 3, 2, ZONE_LIBRARY, {ATTR_LAND, ATTR_PLAIN});
  std::string keys =
      "P"    // Ann's menu with Bob's flag
      "5"    // cast a creature
      "2\n"  // Cast Creature No# 2
      "0\n"  // done
      "0";   // pass; input ends in the next menu
  RunOnConsole(keys, [] { ActionMenu(true, 0); });
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
  // The owner flag must be 1 although the menu ran with Bob's flag, because the card that moved is
  // Ann's.
  EXPECT_TRUE(OnlyEntry(1, 3));
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// ---- CastSpell -------------------------------------------------------------------------------

// The board of the target cases. Ann (casting, deck of 6): creature 2 in Play, creature 3
// in the Graveyard, land 1 in Play, the spell 4 in her hand, creature 6 on the stack.
// Bob: creature 1 in Play, land 2 in Play, instant 3 on the stack, creature 5 attacking.
void TargetBoard(int effect, int power, int toughness) {
  PlayGame(6, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 2, ZONE_PLAY, {ATTR_CREATURE}, {2, 2, 0});
  PutPlayCard(0, 3, ZONE_GRAVEYARD, {ATTR_CREATURE}, {2, 2, 0});
  // The spell costs exactly the one green mana given below, so a cast leaves 0 and a refusal
  // leaves 1. Its power and toughness are parameters because they select the variant of the
  // effect.
  PutPlayCard(0, 4, ZONE_HAND, {ATTR_INSTANT, effect}, {power, toughness, 1}, {0, 0, 0, 0, 0, 1});
  PutPlayCard(0, 6, ZONE_STACK, {ATTR_CREATURE}, {1, 1, 0});
  PutPlayCard(1, 1, ZONE_PLAY, {ATTR_CREATURE}, {1, 1, 0});
  PutPlayCard(1, 2, ZONE_PLAY, {ATTR_LAND, ATTR_ISLAND});
  PutPlayCard(1, 3, ZONE_STACK, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 0});
  PutPlayCard(1, 5, ZONE_ATTACK, {ATTR_CREATURE}, {3, 3, 0});
  // The order of the pushes matters: Ann's creature takes slot 1 and Bob's instant slot 2, so a
  // spell cast on this board must land in slot 3, at index 2.
  PushStack(1, 6);
  PushStack(0, 3);
  GiveGreen(0, 1);
}

// Covers which variant an effect's power and toughness select, whether it asks for a target, and
// whose cards the typed number may name. Many numbers exist on both sides, so a refusal can show
// that the wrong side was not searched.
TEST(CastSpell, TargetRows) {
  struct Case {
    const char* what;
    int effect, power, toughness;
    const char* answers;  // typed at the target prompts
    // Joined without separators, in the order they appear. An empty string means the spell must
    // not ask for a target at all.
    const char* prompts;  // the prompts, in order
    bool cast;
    // `target` stays 0 when nothing was chosen. `powerAfter` usually equals the starting power,
    // but unsummon and counter spell overwrite it with the side of the target: 1 for the caster's
    // own card, -1 for the opponent's.
    int target, powerAfter;
  };
  const char* const creature = "Ann damage Creature No#";
  // Damage with toughness 3 asks for a creature, with power 2 it needs no target, and with both 0
  // it is refused. Destroy asks for a permanent at power 1, a land at -1 and a creature at 0,
  // while toughness 1 takes all without asking. Typing 1 for a land fails even though Ann's own
  // land is number 1, because Bob's card 1 is a creature.
  const Case cases[] = {
      {"damage to a creature", ATTR_DAMAGE, 0, 3, "1\n", creature, true, 1, 0},
      {"damage: own numbers are not looked up", ATTR_DAMAGE, 0, 3, "2\n", creature, false, 0, 0},
      {"damage: a number no card has", ATTR_DAMAGE, 0, 3, "40\n", creature, false, 0, 0},
      {"damage to a player", ATTR_DAMAGE, 2, 0, "", "", true, 0, 2},
      {"damage fitting no row", ATTR_DAMAGE, 0, 0, "", "", false, 0, 0},
      {"draw", ATTR_DRAW, 1, 0, "", "", true, 0, 1},
      {"draw nothing", ATTR_DRAW, 0, 0, "", "", false, 0, 0},
      {"boost", ATTR_POWER, 2, 2, "2\n", "Ann power Creature No#", true, 2, 2},
      {"boost a graveyard creature", ATTR_POWER, 2, 2, "3\n", "Ann power Creature No#", false, 0,
       2},
      {"weaken an attacker", ATTR_POWER, -2, -2, "5\n", "Ann power Creature No#", true, 5, -2},
      {"power 100", ATTR_POWER, 100, 0, "", "", false, 0, 100},
      {"power 0", ATTR_POWER, 0, 0, "", "", true, 0, 0},
      {"power up all", ATTR_POWER, 102, 0, "", "", true, 0, 102},
      {"power down all", ATTR_POWER, -100, 0, "", "", true, 0, -100},
      {"regenerate", ATTR_REGENERATE, 0, 0, "2\n", "Ann regenerate Creature No#", true, 2, 0},
      {"destroy a permanent", ATTR_DESTROY, 1, 0, "2\n", "Ann destroy Permanent No#", true, 2, 1},
      {"destroy a land, given a creature", ATTR_DESTROY, -1, 0, "1\n", "Ann destroy Land No#",
       false, 0, -1},
      {"destroy a land", ATTR_DESTROY, -1, 0, "2\n", "Ann destroy Land No#", true, 2, -1},
      {"destroy all", ATTR_DESTROY, 0, 1, "", "", true, 0, 0},
      {"destroy a creature", ATTR_DESTROY, 0, 0, "5\n", "Ann destroy Creature No#", true, 5, 0},
      {"discard", ATTR_DISCARD, 1, 0, "", "", true, 0, 1},
      {"unsummon all", ATTR_UNSUMMON, 0, -1, "", "", true, 0, 0},
      {"unsummon own", ATTR_UNSUMMON, 0, 0, "2\n", "Ann unsummon Creature No#", true, 2, 1},
      {"unsummon the opponent's", ATTR_UNSUMMON, 0, 0, "0\n1\n",
       "Ann unsummon Creature No#Ann unsummon Creature No#", true, 1, -1},
      {"unsummon nothing", ATTR_UNSUMMON, 0, 0, "0\n0\n",
       "Ann unsummon Creature No#Ann unsummon Creature No#", false, 0, 0},
      {"raise dead", ATTR_RAISE_DEAD, 0, 0, "3\n", "Ann raise dead Creature No#", true, 3, 0},
      {"raise a living one", ATTR_RAISE_DEAD, 0, 0, "2\n", "Ann raise dead Creature No#", false, 0,
       0},
      {"counter the opponent's", ATTR_COUNTER_SPELL, 0, 0, "3\n", "Ann counter spell No#", true, 3,
       -1},
      {"counter own", ATTR_COUNTER_SPELL, 0, 0, "1\n6\n",
       "Ann counter spell No#Ann counter spell No#", true, 6, 1},
      {"prevent", ATTR_PREVENT, 0, 2, "2\n", "Ann prevent Creature No#", true, 2, 0},
      {"prevent nothing", ATTR_PREVENT, 0, 0, "", "", false, 0, 0},
      {"gain life", ATTR_GAIN_LIFE, 3, 0, "", "", true, 0, 3},
      {"lose life", ATTR_LOSE_LIFE, 2, 0, "", "", true, 0, 2},
      {"lose nothing", ATTR_LOSE_LIFE, 0, 0, "", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The board is rebuilt for every row, since a cast moves the spell, spends the mana and writes
    // to its stats.
    TargetBoard(c.effect, c.power, c.toughness);
    // 4 picks the spell from the hand, and the last 0 ends the casting loop whether or not the
    // target was accepted.
    std::string keys = std::string("4\n") + c.answers + "0\n";
    SessionResult r = RunOnConsole(keys, [] { CastSpell(true, 0); });
    EXPECT_EQ(r.exitCode, -1) << c.what;
    // The prompts as they appear, with the listings and lines between them taken out.
    std::string prompts;
    // Refusals and pool lines also start with "Ann ", so a match counts only if "No#" comes before
    // the next line break. If no line break follows, find returns npos, which is larger than any
    // position, and the prompt is still accepted. The 3 keeps "No#" in the copied text.
    for (size_t at = r.output.find("Ann "); at != std::string::npos;
         at = r.output.find("Ann ", at + 1)) {
      size_t end = r.output.find("No#", at);
      if (end != std::string::npos && r.output.find('\n', at) > end)
        prompts += r.output.substr(at, end + 3 - at);
    }
    EXPECT_EQ(prompts, c.prompts) << c.what;
    // Zone, stack entry and both mana counts must agree: a refused target may not leave the spell
    // half cast or its cost paid.
    EXPECT_EQ(players[0].zone[4], c.cast ? ZONE_STACK : ZONE_HAND) << c.what;
    EXPECT_EQ(SpellStack[2].slot == 3, c.cast) << c.what;
    EXPECT_EQ(players[0].manaTotal, c.cast ? 0 : 1) << c.what;
    EXPECT_EQ(players[0].manaPool[MANA_GREEN], c.cast ? 0 : 1) << c.what;
    EXPECT_EQ(players[0].stats[4].target, c.target) << c.what;
    EXPECT_EQ(players[0].stats[4].power, c.powerAfter) << c.what;
    // This spelling belongs to the line for a card that cannot be paid or cast here. Its absence
    // proves that refused rows failed on their target or variant, not on mana.
    EXPECT_EQ(r.output.find("enought"), std::string::npos) << c.what;
  }
}

TEST(CastSpell, CounterSpellOffersTheOpponentsStackFirstThenOwn) {
  PlayGame(5, PHASE_MAIN1);
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_INSTANT, ATTR_COUNTER_SPELL}, {0, 0, 0});
  // The only entry on the stack is Ann's, so the opponent's listing is empty and any number typed
  // there is refused.
  PutPlayCard(0, 5, ZONE_STACK, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 0});
  PushStack(1, 5);
  std::string keys =
      "2\n"   // Cast Spell No# 2
      "4\n"   // Bob's stack is empty: refused
      "5\n"   // Ann's own sorcery
      "0\n";  // done
  SessionResult r = RunOnConsole(keys, [] { CastSpell(true, 0); });
  // A refused number at the first prompt does not end the choice; it leads on to Ann's own stack,
  // just as 0 would.
  std::string choice = "Cast Spell No#" + EmptyListing("Stack") + "0. Nothing to do\n" +
                       "Ann counter spell No#" + Spaces(34) + "[Stack]\n" +
                       "  5 [  1]Sorcery   Cost( 0-) draw  1 card. target=[0]\n" + Spaces(69) +
                       "[1]\n" + "0. Nothing to do\n" + "Ann counter spell No#";
  EXPECT_NE(r.output.find(choice), std::string::npos);
  EXPECT_EQ(players[0].stats[2].target, 5);
  // 1 records that the target is the caster's own; the number 5 alone would not say whose card it
  // is.
  EXPECT_EQ(players[0].stats[2].power, 1);
  EXPECT_EQ(SpellStack[1].cardNumber, 2);
}

TEST(CastSpell, UnsummonListsOwnCreaturesFirst) {
  TargetBoard(ATTR_UNSUMMON, 0, 0);
  // The first 0 declines Ann's own creatures, and 5 then names Bob's attacker.
  SessionResult r = RunOnConsole("4\n0\n5\n0\n", [] { CastSpell(true, 0); });
  // Each side is offered from Play, Attack and Block in that order, with empty zones still
  // announced. Ann's creature 6 is on the stack and so does not appear.
  std::string own = Spaces(34) + "[Play][Creature]\n" +
                    "  2 [  1]Creature  Cost( 0-) P/T( 2/ 2)   [Untap] target=[0] P/T(0/0)\n" +
                    Spaces(69) + "[1]\n" + EmptyListing("Attack", "Creature") +
                    EmptyListing("Block", "Creature") + "0. Nothing to do\n";
  std::string theirs = Spaces(34) + "[Play][Creature]\n" +
                       "  1 [  1]Creature  Cost( 0-) P/T( 1/ 1)   [Untap] target=[0] P/T(0/0)\n" +
                       Spaces(69) + "[1]\n" + Spaces(34) + "[Attack][Creature]\n" +
                       "  5 [  1]Creature  Cost( 0-) P/T( 3/ 3)   [Untap] target=[0] P/T(0/0)\n" +
                       Spaces(69) + "[1]\n" + EmptyListing("Block", "Creature") +
                       "0. Nothing to do\n";
  // Searching for one joined string also proves that nothing else is written between the listings
  // and the prompts.
  EXPECT_NE(r.output.find("Cast Spell No#" + own + "Ann unsummon Creature No#" + theirs +
                          "Ann unsummon Creature No#"),
            std::string::npos);
  EXPECT_EQ(players[0].stats[4].target, 5);
  EXPECT_EQ(players[0].stats[4].power, -1);
}

TEST(CastSpell, TimingAndCardRefusals) {
  const std::string timing = "Ann can't play now. Stack not empty or not in main phase.\n";
  const std::string notCastable = "Ann can't play mana not enought.\n";
  struct Case {
    const char* what;
    int phase;
    bool ownTurn;
    const char* typed;
    // Refers to one of the two strings above, which must outlive the table.
    const std::string& written;
  };
  // The first two rows use a free sorcery, so only timing can stop it. The others run in Ann's own
  // main phase, so only the card's kind or cost can.
  const Case cases[] = {
      {"a sorcery outside a main phase", PHASE_ATTACK, true, "2\n", timing},
      {"a sorcery in the opponent's turn", PHASE_MAIN1, false, "2\n", timing},
      {"an enchantment", PHASE_MAIN1, true, "3\n", notCastable},
      {"a creature", PHASE_MAIN1, true, "1\n", notCastable},
      {"an unpayable sorcery", PHASE_MAIN1, true, "5\n", notCastable},
  };
  for (const Case& c : cases) {
    PlayGame(5, c.phase);
    activeIsPlayer0 = c.ownTurn;
    PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 0});
    PutPlayCard(0, 2, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 0});
    PutPlayCard(0, 3, ZONE_HAND, {ATTR_ENCHANTMENT}, {0, 0, 0});
    // Costs one coloured mana, and the test gives Ann none.
    PutPlayCard(0, 5, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 1}, {0, 1, 0, 0, 0, 0});
    SessionResult r = RunOnConsole(std::string(c.typed) + "0\n", [] { CastSpell(true, 0); });
    EXPECT_NE(r.output.find("Cast Spell No#" + c.written), std::string::npos) << c.what;
    EXPECT_TRUE(StackZoneEmpty()) << c.what;
  }
}

TEST(CastSpell, ASecondSorceryWaitsButAnInstantDoesNot) {
  PlayGame(5, PHASE_MAIN2);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 0});
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 0});
  PutPlayCard(0, 3, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 0});
  // Sorcery 1 is cast, sorcery 2 is refused because 1 is now on the stack, and instant 3 is still
  // accepted on top of it.
  SessionResult r = RunOnConsole("1\n2\n3\n0\n", [] { CastSpell(true, 0); });
  EXPECT_NE(r.output.find("Cast Spell No#Ann can't play now. Stack not empty or not in main "
                          "phase.\n"),
            std::string::npos);
  EXPECT_EQ(players[0].zone[1], ZONE_STACK);
  // The refusal line does not name a card; this check shows that it was the second sorcery that
  // stayed behind.
  EXPECT_EQ(players[0].zone[2], ZONE_HAND);
  EXPECT_EQ(players[0].zone[3], ZONE_STACK);
  EXPECT_EQ(SpellStack[1].cardNumber, 3);
}

TEST(CastSpell, ArtifactsArriveTapped) {
  // A plain artifact, and an artifact creature cast here rather than as a creature.
  for (int extra : {ATTR_NONE, ATTR_CREATURE}) {
    PlayGame(5, PHASE_MAIN1);
    // The cost is 2 generic, so mana of two different colours can pay it. The added ATTR_CREATURE
    // must not change any of the results below.
    PutPlayCard(0, 2, ZONE_HAND, {ATTR_ARTIFACT, extra}, {1, 2, 2}, {2, 0, 0, 0, 0, 0});
    // The total is set by hand to match the one white and one red below, since the payment is
    // checked against both.
    players[0].manaTotal = 2;
    players[0].manaPool[MANA_WHITE] = 1;
    players[0].manaPool[MANA_RED] = 1;
    RunOnConsole("2\n0\n", [] { CastSpell(true, 0); });
    EXPECT_EQ(players[0].zone[2], ZONE_STACK) << extra;
    // Unlike a creature cast through CastCreature, which ends up untapped, an artifact is tapped
    // as soon as it is cast. Sickness and current toughness are set even for the plain artifact.
    EXPECT_EQ(players[0].tapped[2], 1) << extra;
    EXPECT_TRUE(HasAttribute(0, 2, ATTR_SICKNESS)) << extra;
    EXPECT_EQ(players[0].stats[2].curToughness, 2) << extra;
    EXPECT_EQ(players[0].manaTotal, 0) << extra;
    EXPECT_EQ(players[0].manaPool[MANA_WHITE] + players[0].manaPool[MANA_RED], 0) << extra;
    EXPECT_TRUE(OnlyEntry(1, 2)) << extra;
  }
}

}  // namespace
