// Drawing and discarding: the draw spell, the discard spell and the draw-and-discard skill.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "stack/effects.h"
#include "support/effects_fixtures.h"
#include "support/session.h"

namespace {

// The library's top is its lowest number: numbers 1, 2, 3 are card indices 12, 11, 10.
TEST(DrawSpell, DrawsAsManyAsTheFirstAmount) {
  StartDuel();
  int spell = PutSpell(0, 9, ATTR_DRAW, 3, 0, 0);
  SessionResult r = RunOnConsole("", [&] { DrawSpell(0, spell); });
  EXPECT_EQ(r.output,
            "Ann  9 draw 3 card.\n"
            " and draw card no#12\n"
            " and draw card no#11\n"
            " and draw card no#10\n");
  for (int n : {1, 2, 3}) EXPECT_EQ(players[0].zone[IndexOf(n)], ZONE_HAND);
  EXPECT_EQ(players[0].zone[IndexOf(4)], ZONE_LIBRARY);
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// One card left: the second draw is reported by the library itself, and the loop goes on,
// writing what the draw answered (the card of the deck's last number, index 1).
TEST(DrawSpell, AnEmptyingLibraryIsReportedAndTheLoopGoesOn) {
  StartDuel();
  for (int n = 1; n <= kDuelDeck; ++n) players[1].zone[IndexOf(n)] = ZONE_GRAVEYARD;
  players[1].zone[IndexOf(6)] = ZONE_LIBRARY;
  int spell = PutSpell(1, 2, ATTR_DRAW, 2, 0, 0);
  SessionResult r = RunOnConsole("", [&] { DrawSpell(1, spell); });
  EXPECT_EQ(r.output,
            "Bo  2 draw 2 card.\n"
            " and draw card no# 7\n"
            "Bo Library not enough.\n"
            " and draw card no# 1\n");
  EXPECT_EQ(players[1].zone[IndexOf(6)], ZONE_HAND);
}

TEST(DrawAndDiscardSpells, NoPositiveAmountDoesNothing) {
  StartDuel();
  int draw = PutSpell(0, 9, ATTR_DRAW, 0, 2, 0);
  int discard = PutSpell(0, 8, ATTR_DISCARD, -1, 2, 0);
  SessionResult r = RunOnConsole("", [&] {
    DrawSpell(0, draw);
    DiscardSpell(0, discard);
  });
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(players[0].zone[draw], ZONE_STACK);
  EXPECT_EQ(players[0].zone[discard], ZONE_STACK);
  EXPECT_EQ(players[0].zone[IndexOf(1)], ZONE_LIBRARY);
}

// Ann's discard spell number 9; Bo holds lands 1, 2 and 5 and is asked twice.
TEST(DiscardSpell, TheOpponentIsAskedOncePerCard) {
  StartDuel();
  int spell = PutSpell(0, 9, ATTR_DISCARD, 2, 0, 0);
  for (int n : {1, 2, 5}) players[1].zone[IndexOf(n)] = ZONE_HAND;
  std::string keys =
      "2\n"   // Bo discards number 2
      "5\n";  // then number 5
  SessionResult r = RunOnConsole(keys, [&] { DiscardSpell(0, spell); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output,
            "\n"
            "Bo  9 discard 2 card.\n" +
                LandHandListing({1, 2, 5}) + "Bo Choose discard No#" + "discard= 2\n" +
                LandHandListing({1, 5}) + "Bo Choose discard No#" + "discard= 5\n");
  EXPECT_EQ(players[1].zone[IndexOf(1)], ZONE_HAND);
  EXPECT_EQ(players[1].zone[IndexOf(2)], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[IndexOf(5)], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[spell], ZONE_GRAVEYARD);
  // The discarder's colour stays for the rest of the resolution.
  EXPECT_EQ(ConTextColour(), PC_LIGHT_BLUE);
}

TEST(DiscardSpell, AnEmptyHandIsAskedOncePerCardAndAnswersAreWritten) {
  StartDuel();
  int spell = PutSpell(1, 4, ATTR_DISCARD, 1, 0, 0);
  std::string keys = "7\n";  // Ann names a card she does not hold
  SessionResult r = RunOnConsole(keys, [&] { DiscardSpell(1, spell); });
  EXPECT_EQ(r.output, "\nAnn  4 discard 1 card.\n" + LandHandListing({}) +
                          "Ann Choose discard No#discard= 7\n");
  EXPECT_EQ(players[0].zone[IndexOf(7)], ZONE_LIBRARY);
}

// Ann's creature number 8 used its skill from the Attack zone and is back there.
TEST(DrawAndDiscardSkill, DrawsThenDiscardsOne) {
  StartDuel();
  int creature = PutSkillCreature(0, 8, ZONE_ATTACK, ATTR_DRAW_AND_DISCARD, 1, 0, 0);
  players[0].zone[IndexOf(3)] = ZONE_HAND;
  std::string keys = "3\n";  // Ann discards number 3
  SessionResult r = RunOnConsole(keys, [&] { DrawAndDiscardSkill(0, creature); });
  EXPECT_EQ(r.output,
            "Ann  8 draw 1 card.\n"
            " and draw card no#12\n"
            "Ann  8 discard a card.\n" +
                LandHandListing({1, 3}) + "Ann Choose discard No# and discard no# 3\n");
  EXPECT_EQ(players[0].zone[IndexOf(1)], ZONE_HAND);
  EXPECT_EQ(players[0].zone[IndexOf(3)], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[creature], ZONE_ATTACK);
}

TEST(DrawAndDiscardSkill, NoPositiveCodeDoesNothing) {
  for (int code : {0, -31}) {
    StartDuel();
    int creature = PutSkillCreature(1, 8, ZONE_PLAY, ATTR_DRAW_AND_DISCARD, code, 0, 0);
    SessionResult r = RunOnConsole("", [&] { DrawAndDiscardSkill(1, creature); });
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(players[1].zone[IndexOf(1)], ZONE_LIBRARY);
    EXPECT_EQ(players[1].zone[creature], ZONE_PLAY);
  }
}

}  // namespace
