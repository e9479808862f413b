// The spell stack, and one step of resolution.
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// PushStack and PopStack both return a one-based position: a push the one it filled, a pop the one
// it freed, 0 when there was nothing to pop. The owner travels as an is-player-0 flag, so 1 means
// player 0 and 0 means player 1.
TEST(SpellStack, LastInFirstOutWithPositionsAndOwners) {
  FreshGame();
  EXPECT_EQ(PushStack(1, 7), 1);
  EXPECT_EQ(PushStack(0, 3), 2);
  EXPECT_EQ(PushStack(1, 9), 3);
  const int expected[3][3] = {{3, 1, 9}, {2, 0, 3}, {1, 1, 7}};  // position, owner, number
  for (const auto& entry : expected) {
    // Neither 5 nor -5 is ever pushed, so a pop that failed to write an out-parameter would show
    // up here.
    uint8_t owner = 5;
    int16_t number = -5;
    EXPECT_EQ(PopStack(&owner, &number), entry[0]);
    EXPECT_EQ(owner, entry[1]);
    EXPECT_EQ(number, entry[2]);
  }
  uint8_t owner = 5;
  int16_t number = -5;
  EXPECT_EQ(PopStack(&owner, &number), 0);
  EXPECT_EQ(owner, 5) << "an empty stack leaves the out-parameters alone";
  EXPECT_EQ(number, -5);
  // Position 1 lives at array index 0, so this reads the entry that was popped last.
  EXPECT_EQ(SpellStack[0].slot, 0);
  EXPECT_EQ(SpellStack[0].cardNumber, 0) << "a popped entry reads back as zeros";
}

// The second push carries the other owner and another number, so an entry left over from the first
// push could not pass for the new one.
TEST(SpellStack, APoppedPositionIsReused) {
  FreshGame();
  uint8_t owner;
  int16_t number;
  EXPECT_EQ(PushStack(1, 4), 1);
  EXPECT_EQ(PopStack(&owner, &number), 1);
  EXPECT_EQ(PushStack(0, 6), 1);
  EXPECT_EQ(SpellStack[0].isPlayer0, 0);
  EXPECT_EQ(SpellStack[0].cardNumber, 6);
}

// The push beyond capacity ends the program with code 1. It has to run inside RunOnConsole, which
// hands that code back where a real exit would take the test process down.
TEST(SpellStack, TheTwentyFirstPushOverflows) {
  FreshGame();
  SessionResult r = RunOnConsole("", [] {
    for (int i = 1; i <= kStackCapacity; ++i) EXPECT_EQ(PushStack(1, static_cast<int16_t>(i)), i);
    PushStack(1, 21);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "Stack Overflow\n");
}

// A 2/2 creature with no cost, as its line shows in a Stack listing.
const char* const kCreatureOnStack =
    "  3 [  1]Creature  Cost( 0-) P/T( 2/ 2)  target=[0] P/T(2/2)\n";

// The caller's lines must bring their own line ends, and count is printed as given, not derived
// from lines.
std::string StackListing(const std::string& lines, int count) {
  return Spaces(34) + "[Stack]\n" + lines + Spaces(69) + "[" + std::to_string(count) + "]\n";
}

// The result starts at -1, so the expected 0 can only come from the call.
TEST(ResolveStackTop, EmptyStackWritesNothing) {
  PlayGame(5, PHASE_MAIN1);
  int16_t result = -1;
  SessionResult r = RunOnConsole("", [&] { result = ResolveStackTop(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.output, "");
}

TEST(ResolveStackTop, PermanentsComeIntoPlay) {
  struct Case {
    int type;
    const char* line;  // its line in the Stack listing
  };
  const Case cases[] = {
      {ATTR_CREATURE, kCreatureOnStack},
      {ATTR_ARTIFACT, "  3 [  1]Artifact  Cost( 0-) target=[0]\n"},
  };
  for (const Case& c : cases) {
    PlayGame(5, PHASE_MAIN1);
    // LIFE is left out on purpose: finding it afterwards shows that the resolution gave it, while
    // SICKNESS was there before.
    PutPlayCard(0, 3, ZONE_STACK, {c.type, ATTR_SICKNESS}, {2, 2, 0});
    // PutPlayCard fills in the printed power and toughness alone. The listing's second P/T pair
    // needs the current values, set here.
    players[0].stats[3].curPower = 2;
    players[0].stats[3].curToughness = 2;
    PushStack(1, 3);
    int16_t result = -1;
    SessionResult r = RunOnConsole("", [&] { result = ResolveStackTop(); });
    EXPECT_EQ(result, 1);
    // The Stack is listed twice, first with the card and then empty once it has left, and only
    // then comes the resolve line. The closing sentence has no line end.
    EXPECT_EQ(r.output, StackListing(c.line, 1) + EmptyListing("Stack") +
                            "    [Stack resolve]=Ann  3\n" + "Ann  3 come in to play. ");
    EXPECT_EQ(players[0].zone[3], ZONE_PLAY);
    EXPECT_TRUE(HasAttribute(0, 3, ATTR_LIFE));
    EXPECT_TRUE(HasAttribute(0, 3, ATTR_SICKNESS)) << "set at the cast, kept";
  }
}

// The entry is still on the stack but its card already lies in the Graveyard. Both listings are
// empty because they go by the cards' zone, not by the entries, yet the call returns 1 since an
// entry was taken off.
TEST(ResolveStackTop, ACounteredCardResolvesToAnEmptyLine) {
  PlayGame(5, PHASE_MAIN1);
  PutPlayCard(1, 2, ZONE_GRAVEYARD, {ATTR_CREATURE}, {2, 2, 0});
  PushStack(0, 2);
  SessionResult r = RunOnConsole("", [] { EXPECT_EQ(ResolveStackTop(), 1); });
  EXPECT_EQ(r.output,
            EmptyListing("Stack") + EmptyListing("Stack") + "    [Stack resolve]=Bob  2\n" + "\n");
  EXPECT_EQ(players[1].zone[2], ZONE_GRAVEYARD);
  EXPECT_FALSE(HasAttribute(1, 2, ATTR_LIFE));
}

TEST(ResolveStackTop, AnEntryWhoseCardIsGoneResolvesToAnEmptyLine) {
  // Number 9 is above Bob's 5-card deck; the leftover slot that carries it is no card.
  PlayGame(5, PHASE_MAIN1);
  PutCard(1, 9, 9, ZONE_STACK, {ATTR_CREATURE});
  // Written straight into the array as player 1's entry (flag 0) at position 1, number 9.
  SpellStack[0] = StackEntry{0, 1, 9};
  SessionResult r = RunOnConsole("", [] { EXPECT_EQ(ResolveStackTop(), 1); });
  EXPECT_EQ(r.output,
            EmptyListing("Stack") + EmptyListing("Stack") + "    [Stack resolve]=Bob  9\n" + "\n");
  EXPECT_EQ(players[1].zone[9], ZONE_STACK) << "the leftover card is not touched";
}

TEST(ResolveStackTop, SpellsLeaveZoneStackEvenWithoutAnEffect) {
  // A sorcery whose family acts goes to the Graveyard; so does one with no effect code at
  // all, which would otherwise stay in zone Stack with no entry and forbid lands for good.
  for (int effect : {ATTR_DAMAGE, ATTR_NONE}) {
    // The game is rebuilt for each effect, so StackZoneEmpty judges this case's card alone.
    PlayGame(5, PHASE_MAIN1);
    PutPlayCard(0, 4, ZONE_STACK, {ATTR_SORCERY, effect}, {2, 0, 0});
    PushStack(1, 4);
    SessionResult r = RunOnConsole("", [] { ResolveStackTop(); });
    EXPECT_EQ(players[0].zone[4], ZONE_GRAVEYARD) << effect;
    EXPECT_TRUE(StackZoneEmpty()) << effect;
    // Only the header line is searched for, as the text after it depends on the effect.
    EXPECT_NE(r.output.find("    [Stack resolve]=Ann  4\n"), std::string::npos) << effect;
  }
}

TEST(ResolveStackTop, SkillUsersGoBackToTheirZone) {
  struct Case {
    int type;
    int effect;
    int from;
    const char* after;  // what follows the header
  };
  const Case cases[] = {
      {ATTR_CREATURE, ATTR_DRAW_AND_DISCARD, ZONE_ATTACK, ""},
      {ATTR_CREATURE, ATTR_POWER, ZONE_BLOCK, ""},
      {ATTR_CREATURE, ATTR_NONE, ZONE_PLAY, ""},                // no family: back all the same
      {ATTR_ARTIFACT, ATTR_DRAW_AND_DISCARD, ZONE_PLAY, "\n"},  // not a creature: empty line
  };
  for (const Case& c : cases) {
    PlayGame(5, PHASE_MAIN1);
    PutPlayCard(1, 5, ZONE_STACK, {c.type, c.effect, ATTR_LIFE}, {1, 1, 0});
    // The zone the card acted from is what the resolution must restore. Afterwards previousZone
    // reads Graveyard again, checked below.
    players[1].previousZone[5] = static_cast<uint8_t>(c.from);
    players[1].tapped[5] = 1;
    PushStack(0, 5);
    SessionResult r = RunOnConsole("", [] { EXPECT_EQ(ResolveStackTop(), 1); });
    EXPECT_EQ(players[1].zone[5], c.from) << c.effect;
    EXPECT_EQ(players[1].previousZone[5], ZONE_GRAVEYARD) << c.effect;
    std::string header = "    [Stack resolve]=Bob  5\n";
    size_t at = r.output.find(header);
    // This must stop the test: npos plus the header's size would wrap round to a small offset, and
    // the comparison below would read unrelated text.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.output.substr(at + header.size()), c.after) << c.effect;
  }
}

}  // namespace
