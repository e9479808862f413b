// Lands, the mana pool, mana burn, and paying costs.
#include "play/mana.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "rules/rules.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// One row of the table below. The refused rows set after equal to pool, because a refused payment
// must leave the pool as it was, and written holds the whole console output, so "" means that
// nothing may be written.
struct PayCase {
  const char* what;
  int8_t cost[6];  // generic, W, U, B, R, G
  int8_t pool[6];
  bool payable;
  int8_t after[6];  // the pool after PayCost
  const char* written;
};

// Coloured mana is paid from its own kind, then generic mana goes round the kinds taking one from
// each per pass. So generic 2 from WWWU takes one W and the U and leaves WW, rather than taking
// two W. In W3 from 1WWG, one W pays the colour and the remaining 1, W and G pay the 3.
TEST(PayCost, TestsAndPaysAsTheRulesSay) {
  const PayCase cases[] = {
      {"W from colourless",
       {0, 1, 0, 0, 0, 0},
       {1, 0, 0, 0, 0, 0},
       false,
       {1, 0, 0, 0, 0, 0},
       " Mana cost W more than 1.\n"},
      {"generic 2 from one W",
       {2, 0, 0, 0, 0, 0},
       {0, 1, 0, 0, 0, 0},
       false,
       {0, 1, 0, 0, 0, 0},
       " Mana cost 2 more than W.\n"},
      {"W2 from WWW", {2, 1, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}, true, {0, 0, 0, 0, 0, 0}, ""},
      {"W3 from 1WWG", {3, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 1}, true, {0, 0, 0, 0, 0, 0}, ""},
      {"generic spread over kinds",
       {2, 0, 0, 0, 0, 0},
       {0, 3, 1, 0, 0, 0},
       true,
       {0, 2, 0, 0, 0, 0},
       ""},
      {"zero cost", {0, 0, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, true, {2, 0, 1, 0, 0, 0}, ""},
      {"generic -1 still pays its colour",
       {-1, 0, 0, 0, 0, 1},
       {0, 0, 0, 0, 0, 2},
       true,
       {0, 0, 0, 0, 0, 1},
       "                    Mana error"},
      // A negative colour counts phantom mana: the test passes, the passes stop when they
      // take nothing, and what the pool has is taken.
      {"negative colour", {3, -2, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, true, {0, 0, 0, 0, 0, 0}, ""},
  };
  for (const PayCase& c : cases) {
    FreshGame();
    EXPECT_EQ(CanPayCost(c.cost, c.pool), c.payable) << c.what;
    int8_t pool[6];
    // PayCost changes the pool it is given, so it works on a copy and the row stays as written.
    for (int k = 0; k < 6; ++k) pool[k] = c.pool[k];
    // PayCost is called for the unpayable rows too: it has to refuse by itself, with the reason on
    // the console.
    SessionResult r = RunOnConsole("", [&] { PayCost(c.cost, pool); });
    EXPECT_EQ(r.output, c.written) << c.what;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pool[k], c.after[k]) << c.what << " kind " << k;
  }
}

TEST(PlayLand, PutsALandIntoPlayOncePerTurn) {
  PlayGame(5, PHASE_MAIN1);
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  // Marked as tapped beforehand, so that the 0 checked below shows that playing a land untaps it.
  players[0].tapped[2] = 1;
  std::string hand = Spaces(34) + "[Hand][Land]\n" + "  2 [  1]Land " + Spaces(13) +
                     " [Forest ]\n" + Spaces(69) + "[1]\n";
  SessionResult r = RunOnConsole("2\n", [] { PlayLand(true, 0); });
  EXPECT_EQ(r.output, hand + "0. Nothing to do\nPlay Land No#");
  EXPECT_EQ(players[0].zone[2], ZONE_PLAY);
  EXPECT_EQ(players[0].tapped[2], 0);
  EXPECT_EQ(players[0].landPlayed, 1);
  EXPECT_EQ(players[0].hasActed, 1);
  EXPECT_TRUE(HasAttribute(0, 2, ATTR_LIFE));

  // The game is not set up again here: landPlayed is still 1 from the first land. Phase and stack
  // are as they were, so that alone brings the refusal, even though its text lists other causes.
  PutPlayCard(0, 3, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  r = RunOnConsole("3\n", [] { PlayLand(true, 0); });
  EXPECT_NE(r.output.find("Play Land No#Ann can't play land now or stack not empty or not in "
                          "main phase.\n"),
            std::string::npos);
  EXPECT_EQ(players[0].zone[3], ZONE_HAND);
}

TEST(PlayLand, Refusals) {
  const std::string timing = "Ann can't play land now or stack not empty or not in main phase.\n";
  const std::string card = "Ann,Land not in hands or It not a land.\n";
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and change the game through
    // its globals.
    void (*arrange)();
    const char* typed;
    const std::string& refusal;
  };
  // Every row starts from a land numbered 1 that could be played in MAIN 2, and arrange or the
  // typed number spoils one thing. The row above the deck puts card 9 in hand with a deck of 5:
  // being a land in hand is not enough when the number is out of range.
  const Case cases[] = {
      {"0 in a main phase", [] {}, "0\n", card},
      {"a creature", [] { PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE}); }, "1\n", card},
      {"a land in play", [] { PutPlayCard(0, 1, ZONE_PLAY, {ATTR_LAND}); }, "1\n", card},
      {"above the deck", [] { PutCard(0, 9, 9, ZONE_HAND, {ATTR_LAND}); }, "9\n", card},
      {"not a main phase", [] { currentPhase = PHASE_ATTACK; }, "1\n", timing},
      {"a card on the stack",
       [] {
         // Bob's card is put in zone Stack and also in the first stack entry, so both records of
         // the stack agree.
         PutPlayCard(1, 4, ZONE_STACK, {ATTR_INSTANT});
         SpellStack[0] = StackEntry{0, 1, 4};
       },
       "1\n", timing},
  };
  for (const Case& c : cases) {
    PlayGame(5, PHASE_MAIN2);
    PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
    c.arrange();
    SessionResult r = RunOnConsole(c.typed, [] { PlayLand(true, 0); });
    std::string tail = "Play Land No#" + c.refusal;
    // The listing before the prompt differs from row to row, so only the end is compared. Without
    // this size check, a shorter output would make the subtraction wrap and substr throw.
    ASSERT_GE(r.output.size(), tail.size()) << c.what;
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << c.what;
    // A refusal must not use up the turn's land or count as an action.
    EXPECT_EQ(players[0].landPlayed, 0) << c.what;
    EXPECT_EQ(players[0].hasActed, 0) << c.what;
  }
}

TEST(PlayLand, TheOpponentNeverPlaysALand) {
  PlayGame(5, PHASE_MAIN1);  // BEGINNING left Bob's landPlayed at 1
  PutPlayCard(1, 1, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  RunOnConsole("1\n", [] { PlayLand(false, 1); });
  EXPECT_EQ(players[1].zone[1], ZONE_HAND);
}

TEST(TapLands, FillsThePoolUntilZero) {
  // ATTACK rather than a main phase: tapping lands is not bound by the timing rule of playing
  // them.
  PlayGame(5, PHASE_ATTACK);
  PutPlayCard(0, 1, ZONE_PLAY, {ATTR_LAND, ATTR_PLAIN});
  PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_PLAIN});
  std::string keys =
      "1\n"   // Tap Land No# 1: a Plains
      "3\n"   // the other Plains
      "2\n"   // the Forest
      "2\n"   // the Forest again: already tapped
      "0\n";  // done
  SessionResult r = RunOnConsole(keys, [] { TapLands(true, 0); });
  EXPECT_EQ(players[0].manaTotal, 3);
  EXPECT_EQ(players[0].manaPool[MANA_WHITE], 2);
  EXPECT_EQ(players[0].manaPool[MANA_GREEN], 1);
  EXPECT_EQ(players[0].hasActed, 0) << "tapping is not acting";
  std::string lastListing = Spaces(34) + "[Play][Land]\n" + "-  1 [  1]Land " + Spaces(13) +
                            " [Plain  ]  [Tap] target=[0]\n" + "-  2 [  2]Land " + Spaces(13) +
                            " [Forest ]  [Tap] target=[0]\n" + "-  3 [  3]Land " + Spaces(13) +
                            " [Plain  ]  [Tap] target=[0]\n" + Spaces(69) + "[3]\n";
  // The refused second tap of the Forest does not end the loop: listing, pool and prompt come once
  // more, and the pool is still WWG. The final 0 then ends it without further output.
  std::string tail = "Tap Land No#Ann Can't play no land or tap.\n" + lastListing +
                     "0. Nothing to do\n" + PoolLine("Ann", 3, "WWG") + "Tap Land No#";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  // Pins the helper's own text, since the comparison above relies on it.
  EXPECT_EQ(PoolLine("Ann", 3, "WWG"), "[Ann Mana]=                   3 WWG\n");
}

TEST(TapLands, PoolSaturatesInsteadOfWrapping) {
  PlayGame(5, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_PLAY, {ATTR_LAND, ATTR_SWAMP});
  // Both counters start at the top of their ranges, 127 for a signed 8-bit kind and 32767 for a
  // signed 16-bit total. One more would wrap to a negative number; instead they stay put, and the
  // land is tapped all the same.
  players[0].manaPool[MANA_BLACK] = 127;
  players[0].manaTotal = 32767;
  RunOnConsole("1\n0\n", [] { TapLands(true, 0); });
  EXPECT_EQ(players[0].manaPool[MANA_BLACK], 127);
  EXPECT_EQ(players[0].manaTotal, 32767);
  EXPECT_EQ(players[0].tapped[1], 1);
}

TEST(ApplyManaBurn, BurnsBothPlayersInFivePhases) {
  for (int phase = PHASE_BEGINNING; phase <= PHASE_ENDING; ++phase) {
    bool burns = phase == PHASE_UPKEEP || phase == PHASE_MAIN1 || phase == PHASE_CLEAR_ATTACK ||
                 phase == PHASE_MAIN2 || phase == PHASE_DISCARD;
    // Set up anew for each phase, because a burn changes life and pools. Each total matches its
    // pool: 1 white and 1 generic make 2, so 15 life becomes 13, and Bob's single red takes him
    // from 20 to 19.
    PlayGame(5, phase);
    StrSet(players[0].name, "Tavrin");
    players[0].life = 15;
    players[0].manaTotal = 2;
    players[0].manaPool[MANA_WHITE] = 1;
    players[0].manaPool[MANA_GENERIC] = 1;
    players[1].manaTotal = 1;
    players[1].manaPool[MANA_RED] = 1;
    SessionResult r = RunOnConsole("", [] { ApplyManaBurn(); });
    // In the other phases the mana stays in the pool and nothing is written, so mana left at
    // ATTACK can still be spent, or burn at CLEAR ATTACK.
    if (!burns) {
      EXPECT_EQ(r.output, "") << phase;
      EXPECT_EQ(players[0].manaTotal, 2) << phase;
      EXPECT_EQ(players[1].manaPool[MANA_RED], 1) << phase;
      continue;
    }
    EXPECT_EQ(r.output,
              "Mana Burn! Tavrin lost 2 life to 13 points.\n"
              "Mana Burn! Bob lost 1 life to 19 points.\n")
        << phase;
    // Total and kinds must be emptied together, or the same mana would burn again in a later
    // phase.
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(players[p].manaTotal, 0) << phase;
      for (int k = 0; k < 6; ++k) EXPECT_EQ(players[p].manaPool[k], 0) << phase;
    }
  }
}

}  // namespace
