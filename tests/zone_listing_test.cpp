// The zone listing: header and footer, marks, running numbers, the pause, the play-state tail,
// and the card description of every card type.
#include "core/zone_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/writers.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

// The count must not be negative: the cast to size_t would turn -1 into a huge length and the
// string constructor would throw.
std::string Spaces(int count) {
  return std::string(static_cast<size_t>(count), ' ');
}

// The caller supplies the closing bracket as part of the text, so that a filtered listing can pass
// "Attack][Creature]" and get two bracketed words from one helper.
std::string Header(const std::string& inside) {
  return Spaces(34) + "[" + inside + "\n";
}
std::string Footer(int count) {
  return Spaces(69) + "[" + std::to_string(count) + "]\n";
}

// The numbers of a hand-built card: cost is generic, W, U, B, R, G.
void SetCard(int p, int c, int power, int toughness, int totalCost,
             std::initializer_list<int> cost = {}) {
  CardStats& stats = players[p].stats[c];
  stats.power = static_cast<int8_t>(power);
  stats.toughness = static_cast<int8_t>(toughness);
  stats.totalCost = static_cast<int8_t>(totalCost);
  int i = 0;
  // Only the amounts given are written, so a shorter list leaves the later entries as they were,
  // and the list must not be longer than the mana array. For example {3, 0, 0, 0, 1, 0} sets three
  // generic and one red, which the listing writes as "R3": colours first, generic last.
  for (int amount : cost) players[p].costs[c].mana[i++] = static_cast<int8_t>(amount);
}

// The flag and the code are set together because the description needs both. The code must fit in
// a signed byte; the tables below use the whole range from -128 to 127.
void SetTap(int p, int c, int code) {
  players[p].stats[c].hasTapAbility = 1;
  players[p].stats[c].tapAbilityCode = static_cast<int8_t>(code);
}

// Runs with no keys to read, so it suits only output that never pauses. The description ends
// without a newline, which is why the expected texts below have none.
std::string Describe(int p, int c) {
  return RunOnConsole("", [&] { WriteCardDescription(p, c); }).output;
}

// Lists player 0's cards through player 0's own numbers. Filter 0 means no filter, and the keys
// are what the pauses will read.
SessionResult List(const std::string& keys, int zone, int filter = 0, bool colour = false) {
  return RunOnConsole(
      keys, [&] { ListZone(true, 0, zone, filter); }, colour);
}

// What a land line holds up to the name of its kind. The name follows padded to seven characters
// and then the closing bracket, so "Swamp" is expected as "Swamp  ]".
const std::string kLandPrefix = "Land " + Spaces(13) + " [";

}  // namespace

TEST(ZoneListing, EmptyZoneWritesHeaderAndZeroFooter) {
  FreshGame();
  // A stale count, so that the 0 expected below proves the listing resets it even when no card is
  // found.
  listedCount = 9;
  SessionResult run = List("", ZONE_GRAVEYARD);
  EXPECT_EQ(run.output, Header("Graveyard]") + Footer(0));
  EXPECT_EQ(listedCount, 0);
  // An exit code of -1 means that the listing returned to its caller; the quit keys at the pause
  // give 1 instead.
  EXPECT_EQ(run.exitCode, -1);
}

TEST(ZoneListing, HandOfLandAndInstantsCountsPerType) {
  FreshGame();
  // A pool of 3 lies between the two instants' costs of 2 and 4, so only the second one gets the
  // N/A mark. The land gets none.
  players[0].manaTotal = 3;
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_LAND, ATTR_MOUNTAIN});
  PutCard(0, 2, 2, ZONE_HAND, {ATTR_INSTANT, ATTR_COUNTER_SPELL});
  SetCard(0, 2, 0, 0, 2, {0, 0, 2, 0, 0, 0});
  PutCard(0, 3, 3, ZONE_HAND, {ATTR_INSTANT, ATTR_DAMAGE});
  SetCard(0, 3, 3, 0, 4, {3, 0, 0, 0, 1, 0});
  PutCard(0, 4, 4, ZONE_LIBRARY, {ATTR_LAND, ATTR_FOREST});  // not in the hand

  SessionResult run = List("", ZONE_HAND);
  // The number before the bracket is the card's display number, and the one inside runs separately
  // for each card type: the land is 1, then the instants are 1 and 2. The footer counts all three
  // together.
  EXPECT_EQ(run.output, Header("Hand]") + "  1 [  1]" + kLandPrefix +
                            "Moutain]\n"
                            "  2 [  1]Instant   Cost( 2-UU) counter spell.\n"
                            "N/A  3 [  2]Instant   Cost( 4-R3) deal  3 to player.\n" +
                            Footer(3));
  EXPECT_EQ(listedCount, 3);
}

TEST(ZoneListing, NotAffordableMarkComparesCostWithPool) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_SORCERY, ATTR_RAISE_DEAD});
  SetCard(0, 1, 0, 0, 4, {4, 0, 0, 0, 0, 0});
  const std::string line = "  1 [  1]Sorcery   Cost( 4-4) raise dead.\n";
  // The two pools sit on either side of the limit: 3 is too little for a cost of 4, while exactly
  // 4 is enough. The mark is put in front of the line and does not replace its padding.
  players[0].manaTotal = 3;
  EXPECT_EQ(List("", ZONE_HAND).output, Header("Hand]") + "N/A" + line + Footer(1));
  players[0].manaTotal = 4;
  EXPECT_EQ(List("", ZONE_HAND).output, Header("Hand]") + line + Footer(1));
}

TEST(ZoneListing, TappedCreatureInPlayShowsMarkAndPlayState) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FLYING});
  SetCard(0, 1, 2, 2, 2, {1, 0, 1, 0, 0, 0});
  players[0].tapped[1] = 1;
  // Current power and toughness are separate from the printed ones and appear in the tail without
  // padding, "2/2" against "( 2/ 2)". The land below has no such pair, so its tail stops after the
  // target.
  players[0].stats[1].curPower = 2;
  players[0].stats[1].curToughness = 2;
  PutCard(0, 2, 2, ZONE_PLAY, {ATTR_LAND, ATTR_ISLAND});
  players[0].stats[2].target = 7;

  // The leading "-" marks the tapped card. The creature costs 2 and no pool was set, yet it has no
  // N/A; in the hand the same cost with no pool set does get it.
  EXPECT_EQ(List("", ZONE_PLAY).output,
            Header("Play]") +
                "-  1 [  1]Creature  Cost( 2-U1) P/T( 2/ 2) [flying]  [Tap] target=[0] P/T(2/2)\n"
                "  2 [  1]" +
                kLandPrefix + "Island ]  [Untap] target=[7]\n" + Footer(2));
}

TEST(ZoneListing, FilterKeepsOnlyCardsWithTheAttribute) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_ATTACK, {ATTR_LAND, ATTR_PLAIN});
  PutCard(0, 2, 2, ZONE_ATTACK, {ATTR_CREATURE});
  SetCard(0, 2, 1, 3, 1, {0, 1, 0, 0, 0, 0});
  // Differs from the printed power of 1, so the expected line shows that the tail reads the
  // current value and that a negative one keeps its sign.
  players[0].stats[2].curPower = -1;
  players[0].stats[2].curToughness = 3;
  PutCard(0, 3, 3, ZONE_ATTACK, {});  // a slot with no attribute is never listed

  // The creature keeps its display number 2, but the running number and the footer count only the
  // cards that pass the filter, so both are 1.
  EXPECT_EQ(List("", ZONE_ATTACK, ATTR_CREATURE).output,
            Header("Attack][Creature]") +
                "  2 [  1]Creature  Cost( 1-W) P/T( 1/ 3)   [Untap] target=[0] P/T(-1/3)\n" +
                Footer(1));
  EXPECT_EQ(List("", ZONE_ATTACK).output,
            Header("Attack]") + "  1 [  1]" + kLandPrefix + "Plain  ]  [Untap] target=[0]\n" +
                "  2 [  1]Creature  Cost( 1-W) P/T( 1/ 3)   [Untap] target=[0] P/T(-1/3)\n" +
                Footer(2));
}

TEST(ZoneListing, StackShowsTargetButNoTapState) {
  FreshGame();
  PutCard(0, 1, 5, ZONE_STACK, {ATTR_INSTANT, ATTR_DESTROY});
  SetCard(0, 1, 0, 0, 1, {0, 0, 0, 1, 0, 0});
  players[0].stats[1].target = 12;
  // Set on purpose: neither the "-" mark nor "[Tap]" may appear for a card on the stack, even when
  // its tapped flag is on.
  players[0].tapped[1] = 1;
  EXPECT_EQ(List("", ZONE_STACK).output,
            Header("Stack]") + "  5 [  1]Instant   Cost( 1-B) destroy creature. target=[12]\n" +
                Footer(1));
}

TEST(ZoneListing, ListsInDisplayNumberOrderWithTheGivenSidesNumbers) {
  FreshGame();
  // PutCard takes the slot first and the display number second. Slot 1 has number 2 and slot 2 has
  // number 1, so the Swamp in slot 2 must come out first.
  PutCard(0, 1, 2, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  PutCard(0, 2, 1, ZONE_HAND, {ATTR_LAND, ATTR_SWAMP});
  PutCard(0, 3, 30, ZONE_HAND, {ATTR_LAND});  // beyond the deck size of 25
  std::string expected = Header("Hand]") + "  1 [  1]" + kLandPrefix + "Swamp  ]\n" + "  2 [  2]" +
                         kLandPrefix + "Forest ]\n" + Footer(2);
  EXPECT_EQ(List("", ZONE_HAND).output, expected);

  // Player 1's cards listed through player 0's numbers: the search goes to player 0.
  PutCard(1, 1, 1, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  PutCard(1, 2, 2, ZONE_HAND, {ATTR_LAND, ATTR_ISLAND});
  // Player 0's numbers put slot 2 first and slot 1 second, so player 1's Island is listed as 1 and
  // the Plain as 2. By player 1's own numbers the order would be the reverse.
  EXPECT_EQ(RunOnConsole("", [] { ListZone(true, 1, ZONE_HAND, 0); }).output,
            Header("Hand]") + "  1 [  1]" + kLandPrefix + "Island ]\n" + "  2 [  2]" + kLandPrefix +
                "Plain  ]\n" + Footer(2));
}

TEST(ZoneListing, PausesBeforeTheFifteenthCard) {
  FreshGame();
  for (int c = 1; c <= 16; ++c) PutCard(0, c, c, ZONE_HAND, {ATTR_LAND});
  // Builds the line of a land with no kind, which ends right after "Land ". One number serves both
  // places because the cards are all lands in slot order, so display number and running number
  // agree.
  auto line = [](int k) {
    std::string number = std::to_string(k);
    return Spaces(3 - static_cast<int>(number.size())) + number + " [" +
           Spaces(3 - static_cast<int>(number.size())) + number + "]Land \n";
  };
  std::string first14 = Header("Hand]");
  for (int k = 1; k <= 14; ++k) first14 += line(k);

  // One key is enough for 16 cards, since the only pause comes before card 15. The pause itself
  // adds nothing to the captured output.
  SessionResult goOn = List("n", ZONE_HAND);
  EXPECT_EQ(goOn.exitCode, -1);
  EXPECT_EQ(goOn.output, first14 + line(15) + line(16) + Footer(16));
  EXPECT_EQ(listedCount, 16);

  // Either case of the letter ends the program with code 1 at the pause, so card 15, card 16 and
  // the footer are not written.
  for (const char* quit : {"y", "Y"}) {
    SessionResult ended = List(quit, ZONE_HAND);
    EXPECT_EQ(ended.exitCode, 1) << quit;
    EXPECT_EQ(ended.output, first14) << quit;
  }
}

// A quiet game writes no listing, yet counts its lines and waits at its pauses as a written one.
TEST(ZoneListing, MutedListingsCountAndPauseAsWrittenOnes) {
  // The two steps are plain function pointers, so the lambdas in the table cannot capture
  // anything.
  struct Case {
    const char* what;
    void (*setUp)();
    void (*list)();
  };
  // The two cases that list no card still have 16 cards in the hand, enough to reach a pause if
  // one of the modes counted cards that are passed over.
  const Case cases[] = {
      {"a hand of 16, with a pause",
       [] {
         for (int c = 1; c <= 16; ++c) PutCard(0, c, c, ZONE_HAND, {ATTR_LAND});
       },
       [] { ListZone(true, 0, ZONE_HAND, 0); }},
      {"a zone no card lies in",
       [] {
         for (int c = 1; c <= 16; ++c) PutCard(0, c, c, ZONE_HAND, {ATTR_LAND});
       },
       [] { ListZone(true, 0, ZONE_ATTACK, 0); }},
      {"a zone whose cards the filter turns away",
       [] {
         for (int c = 1; c <= 16; ++c) PutCard(0, c, c, ZONE_HAND, {ATTR_LAND});
       },
       [] { ListZone(true, 0, ZONE_HAND, ATTR_CREATURE); }},
      {"a deck of 60, with two pauses",
       [] {
         deckPlans[0].entry[PLAN_DECK_SIZE] = 60;
         for (int c = 1; c <= 60; ++c) PutCard(0, c, c, ZONE_LIBRARY, {ATTR_LAND});
       },
       [] { ListDeck(0); }},
      {"a deck of 30 with empty positions, one pause",
       [] {
         deckPlans[0].entry[PLAN_DECK_SIZE] = 30;
         for (int c = 1; c <= 20; ++c) PutCard(0, c, c, ZONE_LIBRARY, {ATTR_LAND});
       },
       [] { ListDeck(0); }},
  };
  for (const Case& c : cases) {
    int next[2] = {};
    int counted[2] = {};
    SessionResult runs[2];
    // Each case is played twice from a fresh game, first written and then muted, so the two runs
    // differ in nothing but the muting.
    for (int muted = 0; muted < 2; ++muted) {
      FreshGame();
      c.setUp();
      // More keys than any case has pauses, and none of them is a quit key. The key read after the
      // listing tells how many were taken: two pauses use up "a" and "b" and leave "c".
      runs[muted] = RunOnConsole("abcz", [&] {
        ConSetMuted(muted == 1);
        c.list();
        // Muting covers the listing alone and is taken off before the probe key is read.
        ConSetMuted(false);
        next[muted] = ConReadKey();
      });
      counted[muted] = listedCount;
    }
    EXPECT_EQ(runs[1].output, "") << c.what;
    // Guards the comparison: if the written run were empty too, the check on the muted one would
    // prove nothing.
    EXPECT_NE(runs[0].output, "") << c.what;
    EXPECT_EQ(counted[1], counted[0]) << c.what;
    EXPECT_EQ(next[1], next[0]) << c.what;  // as many keys taken at the pauses
  }
}

TEST(CardDescription, LandKinds) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_LAND, ATTR_COLORLESS, ATTR_SWAMP, ATTR_FOREST});
  // Each kind gets its own bracket, while "Land" is written once. The colourless attribute gives
  // an empty bracket.
  EXPECT_EQ(Describe(0, 1),
            kLandPrefix + "]" + Spaces(13) + " [Swamp  ]" + Spaces(13) + " [Forest ]");
}

TEST(CardDescription, CreatureAbilitiesAndShield) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_PLAY,
          {ATTR_CREATURE, ATTR_FLYING, ATTR_FIRST_STRIKE, ATTR_AS_INSTANT, ATTR_FOREST, ATTR_SHIELD,
           ATTR_SICKNESS});
  // Toughness -1 fills the two-character field just as 12 does. The forest and sickness attributes
  // set above add no text to a creature.
  SetCard(0, 1, 12, -1, 5, {3, 0, 0, 0, 0, 2});
  EXPECT_EQ(Describe(0, 1),
            "Creature  Cost( 5-GG3) P/T(12/-1) [flying][first strike][as instant][SHIELD]");
}

// Every kind of creature tap: free effects, mana, paid effects, and codes only a damaged file
// holds.
TEST(CardDescription, CreatureTapAbilities) {
  // The cost matters as well as the code: with the power attribute a green cost gives a bonus, a
  // black one a penalty, and a red one no text after "Tap".
  struct Case {
    int code;
    std::initializer_list<int> attributes;
    std::initializer_list<int> cost;
    const char* tap;
  };
  // In a mana code the tens digit picks the colour, 1 to 5 for W, U, B, R, G and otherwise C, and
  // the ones digit is the count: 52 gives ":G:G" and 127 gives seven C. In a negative code the
  // ones digit serves twice, as the number of symbols to pay and as the amount: -23 gives "UUU"
  // and then 3. Several effects each repeat the amount.
  const Case cases[] = {
      {52, {}, {0, 0, 0, 0, 0, 1}, " Tap:G:G"},
      {13, {}, {0, 0, 0, 0, 0, 1}, " Tap:W:W:W"},
      {127, {}, {0, 0, 0, 0, 0, 1}, " Tap:C:C:C:C:C:C:C"},
      {1, {ATTR_DRAW_AND_DISCARD}, {0, 0, 1, 0, 0, 0}, " Tap: draw 1 and discard a card"},
      {2, {ATTR_POWER}, {0, 0, 0, 0, 0, 1}, " Tap: +2/+2 to creature"},
      {3, {ATTR_POWER}, {0, 0, 0, 1, 0, 0}, " Tap: -3/-3 to creature"},
      {2, {ATTR_POWER}, {0, 0, 0, 0, 1, 0}, " Tap"},
      {-12, {ATTR_GAIN_LIFE_EFFECT}, {0, 1, 0, 0, 0, 0}, " Tap,WW:2[gain life] to player"},
      {-23, {ATTR_DAMAGE}, {0, 0, 1, 0, 0, 0}, " Tap,UUU:3[damage] to player"},
      {-34, {ATTR_LOSE_LIFE}, {0, 0, 0, 1, 0, 0}, " Tap,BBBB:4[lose life] to player"},
      {-41,
       {ATTR_DAMAGE, ATTR_GAIN_LIFE_EFFECT, ATTR_LOSE_LIFE},
       {0, 0, 0, 0, 1, 0},
       " Tap,R:1[damage] to player1[gain life] to player"},
      {0, {}, {1, 0, 0, 0, 0, 0}, " Tap,:"},
      {10, {ATTR_DAMAGE}, {1, 0, 0, 0, 0, 0}, " Tap0[damage] to player"},
      {-128, {ATTR_DAMAGE}, {1, 0, 0, 0, 0, 0}, " Tap,CCCCCCCC:8[damage] to player"},
  };
  for (const Case& one : cases) {
    FreshGame();
    PutCard(0, 1, 1, ZONE_PLAY, {ATTR_CREATURE});
    for (int code : one.attributes) SetAttribute(0, 1, code);
    SetCard(0, 1, 1, 1, 1, one.cost);
    SetTap(0, 1, one.code);
    std::string text = Describe(0, 1);
    // The marker is 13 characters long and holds the 1/1 set above. If those numbers change, the
    // marker must change too, or find returns npos and the sum wraps round to 12.
    std::string afterStats = text.substr(text.find(") P/T( 1/ 1) ") + 13);
    EXPECT_EQ(afterStats, one.tap) << "tap code " << one.code;
  }
}

TEST(CardDescription, Artifacts) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_PLAY, {ATTR_ARTIFACT});
  SetCard(0, 1, 0, 0, 3, {3, 0, 0, 0, 0, 0});
  SetTap(0, 1, 41);
  EXPECT_EQ(Describe(0, 1), "Artifact  Cost( 3-3) Tap:R");

  // Ones digit 0 means no symbols, so only the colon is left. A negative code, as in the next
  // step, drops the colon as well.
  SetTap(0, 1, 10);
  EXPECT_EQ(Describe(0, 1), "Artifact  Cost( 3-3) Tap:");
  SetTap(0, 1, -5);
  SetAttribute(0, 1, ATTR_SHIELD);
  EXPECT_EQ(Describe(0, 1), "Artifact  Cost( 3-3) Tap[SHIELD]");

  // An artifact creature gets the creature part and then the artifact part, without a cost.
  PutCard(0, 2, 2, ZONE_PLAY, {ATTR_CREATURE, ATTR_ARTIFACT});
  SetCard(0, 2, 2, 2, 4, {4, 0, 0, 0, 0, 0});
  EXPECT_EQ(Describe(0, 2), "Creature Artifact  Cost( 4-4) P/T( 2/ 2) ");
  // Both parts describe the same code 22 in their own style: the creature part puts a colon before
  // each symbol, the artifact part one colon before them all.
  SetTap(0, 2, 22);
  EXPECT_EQ(Describe(0, 2), "Creature Artifact  Cost( 4-4) P/T( 2/ 2)  Tap:U:U Tap:UU");
}

// The effect of a sorcery or instant and its number variants: effect, power, toughness, text.
TEST(CardDescription, SpellEffects) {
  struct Case {
    int effect;
    int first;
    int second;
    const char* text;
  };
  // For damage, a positive first number hits the player and a positive second one a creature; a
  // negative first number hits everything, but only when the second is 0. Power beyond 100 either
  // way means all creatures, with the 100 taken off: 102 gives +2 and -128 gives -28, while
  // exactly 100 gives no text. For destroy, the first number picks permanent or land, the second
  // all creatures or all land, and two zeros mean one creature.
  const Case cases[] = {
      {ATTR_DAMAGE, 3, 0, " deal  3 to player."},
      {ATTR_DAMAGE, 0, 2, " deal  2 to target creature."},
      {ATTR_DAMAGE, 2, 3, " deal  2 to player. deal  3 to target creature."},
      {ATTR_DAMAGE, -4, 0, " deal  4 to all player and creature."},
      {ATTR_DAMAGE, -128, 0, " deal 128 to all player and creature."},
      {ATTR_DAMAGE, -4, 1, " deal  1 to target creature."},
      {ATTR_DAMAGE, 0, 0, ""},
      {ATTR_DRAW, 2, 0, " draw  2 card."},
      {ATTR_DRAW, 0, 0, ""},
      {ATTR_DISCARD, 1, 0, " discard  1 card."},
      {ATTR_POWER, 3, 3, " get +3/+3."},
      {ATTR_POWER, -2, -1, " get -2/-1."},
      {ATTR_POWER, 102, 0, " power up + 2/+ 2 to your all creature."},
      {ATTR_POWER, -104, 0, " power down -4/-4 to all creature."},
      {ATTR_POWER, -128, 0, " power down -28/-28 to all creature."},
      {ATTR_POWER, 100, 5, ""},
      {ATTR_REGENERATE, 0, 0, " regenerate."},
      {ATTR_DESTROY, 1, 0, " destroy permanent."},
      {ATTR_DESTROY, -1, 0, " destroy land."},
      {ATTR_DESTROY, 0, 1, " destroy all creature."},
      {ATTR_DESTROY, 0, -1, " destroy all land."},
      {ATTR_DESTROY, 0, 0, " destroy creature."},
      {ATTR_DESTROY, 1, 1, " destroy permanent. destroy all creature."},
      {ATTR_UNSUMMON, 0, 0, " unsummon."},
      {ATTR_UNSUMMON, 0, -1, " unsummon all creature."},
      {ATTR_UNSUMMON, 1, -1, ""},
      {ATTR_RAISE_DEAD, 0, 0, " raise dead."},
      {ATTR_COUNTER_SPELL, 0, 0, " counter spell."},
      {ATTR_PREVENT, 0, 3, " prevent  3 damage."},
      {ATTR_GAIN_LIFE, 4, 0, " gain life  4."},
      {ATTR_LOSE_LIFE, 2, 0, " you gain  2 life. and opponent lose life  2 life."},
  };
  for (const Case& one : cases) {
    FreshGame();
    PutCard(0, 1, 1, ZONE_HAND, {ATTR_SORCERY, one.effect});
    // Total cost 0 and no mana amounts keep the start of every line at "Cost( 0-)", so only the
    // effect text varies.
    SetCard(0, 1, one.first, one.second, 0);
    EXPECT_EQ(Describe(0, 1), std::string("Sorcery   Cost( 0-)") + one.text)
        << AttributeName(one.effect) << " " << one.first << "/" << one.second;
  }
}

TEST(CardDescription, OnlyTheFirstEffectIsDescribed) {
  FreshGame();
  // Draw is given before damage, yet damage is the one described: the order of the checks decides,
  // not the order in which the attributes were set.
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW, ATTR_DAMAGE, ATTR_GAIN_LIFE});
  SetCard(0, 1, 1, 0, 2, {1, 0, 0, 0, 1, 0});
  EXPECT_EQ(Describe(0, 1), "Instant   Cost( 2-R1) deal  1 to player.");
}

TEST(ZoneListingColour, KindNamesInTheirColoursAndBack) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_LAND, ATTR_MOUNTAIN});
  PutCard(0, 2, 2, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW});
  SetCard(0, 2, 1, 0, 2, {0, 0, 1, 0, 1, 0});
  SessionResult run = List("", ZONE_HAND, 0, true);
  // The ANSI sequence for grey on black. Finding it straight after each coloured word proves that
  // the colour is put back before plain text goes on.
  const std::string grey = "\x1b[37;40m";
  EXPECT_NE(run.output.find("]\x1b[32;40mLand" + grey + " "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\x1b[91;40mMoutain" + grey + "]"), std::string::npos) << run.output;
  // Two mana symbols in a row switch directly from blue to red; grey returns only before the
  // closing bracket.
  EXPECT_NE(run.output.find("\x1b[95;40mSorcery " + grey + "  Cost( 2-\x1b[94;40mU\x1b[31;40mR" +
                            grey + ") draw  1 card."),
            std::string::npos)
      << run.output;
}

TEST(ZoneListingColour, BlackOnBlackWritesOnlySpaces) {
  FreshGame();
  PutCard(0, 1, 1, ZONE_HAND, {ATTR_LAND, ATTR_MOUNTAIN});
  PutCard(0, 2, 2, ZONE_HAND, {ATTR_CREATURE, ATTR_FLYING});
  SetCard(0, 2, 2, 2, 2, {1, 0, 0, 0, 0, 1});
  SetTap(0, 2, 52);
  for (bool colour : {false, true}) {
    SessionResult run = RunOnConsole(
        "",
        [] {
          // Must come before the listing, which takes the colour in force as the one for its plain
          // text.
          ConSetTextColour(PC_BLACK);
          ListZone(true, 0, ZONE_HAND, 0);
        },
        colour);
    // Plain text keeps its width; the kind names, costs and mana symbols are not written.
    std::string creature = "N/A  2 [  1]" + Spaces(1) + " Cost( 2-) P/T( 2/ 2) [flying] Tap";
    // The widths follow from the plain text alone: 34 + 6 for "[Hand]" is 40; the land line
    // without "Land" and "Moutain" is 9 + 16 + 1 = 26; and 69 + 3 for "[2]" is 72. Colour mode
    // expects the same bytes, so no escape sequences are written either.
    std::string expected = Spaces(40) + "\n" + Spaces(26) + "\n" +
                           Spaces(static_cast<int>(creature.size())) + "\n" + Spaces(72) + "\n";
    EXPECT_EQ(run.output, expected) << "colour " << colour;
  }
}

// Whatever bytes a damaged deck file left in a record, the listings stay inside the record.
TEST(ZoneListing, SurvivesAnyBytesInTheRecord) {
  // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 bytes(7);
  for (int round = 0; round < 40; ++round) {
    ScrambledRecord(bytes, 0);
    // Small display numbers, so that many cards are found and listed.
    for (int c = 1; c <= kMaxCards; ++c) {
      // Remainders 128 and 129 turn negative in a signed byte, so numbers below zero are tried as
      // well as 0 to 127.
      players[0].stats[c].number = static_cast<int8_t>(bytes() % 130);
      // About one card in three gets an arbitrary zone byte; the others go to the hand so that its
      // listing has plenty to show.
      players[0].zone[c] = static_cast<uint8_t>(bytes() % 3 == 0 ? bytes() : unsigned{ZONE_HAND});
    }
    deckPlans[0].entry[0] = static_cast<int8_t>(bytes());
    for (int zone : {int{ZONE_HAND}, int{ZONE_PLAY}, 200}) {
      // The "n" keys answer the pauses without quitting, and the round number varies the filter
      // between 0, 1 and 2.
      SessionResult run = List(std::string(10, 'n'), zone, round % 3);
      EXPECT_EQ(run.exitCode, -1);
      // The content depends on the random bytes, so only the end is checked: the closing bracket
      // shows that the listing got as far as its footer.
      EXPECT_EQ(run.output.substr(run.output.size() - 2), "]\n");
    }
  }
}
