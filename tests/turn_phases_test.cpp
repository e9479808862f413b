// The turn's own phase work: the BEGINNING and ENDING resets, drawing and discarding.
#include "core/turn_phases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/game_state.h"
#include "support/session.h"

namespace {

// Player p holds a deck of size lands in the Library, card c carrying the number size + 1 - c,
// so that library order and card order run opposite ways.
void BuildReversedDeck(int p, int size, const char* name) {
  deckPlans[p].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(size);
  for (int c = 1; c <= size; ++c) PutCard(p, c, size + 1 - c, ZONE_LIBRARY, {ATTR_LAND});
  StrSet(players[p].name, name);
}

// The listing of a hand of lands with the given numbers, in the order given.
std::string HandOfLands(std::initializer_list<int> numbers) {
  std::string text = std::string(34, ' ') + "[Hand]\n";
  int running = 0;
  for (int n : numbers) {
    char line[32];
    std::snprintf(line, sizeof line, "%3d [%3d]Land \n", n, ++running);
    text += line;
  }
  return text + std::string(69, ' ') + "[" + std::to_string(running) + "]\n";
}

// A creature of player p in zone, tapped, with printed power and toughness 2/3 and every piece
// of turn state set: current 5/1, bonuses, targets, combat damage, SICKNESS and SHIELD.
void PutWornCreature(int p, int c, int number, int zone) {
  PutCard(p, c, number, zone, {ATTR_CREATURE, ATTR_SICKNESS, ATTR_SHIELD});
  CardStats& s = players[p].stats[c];
  s.power = 2;
  s.toughness = 3;
  s.curPower = 5;
  s.curToughness = 1;
  s.target = 4;
  s.skillTarget = 3;
  s.powerBonus = 3;
  s.toughnessBonus = -2;
  s.combatDamage = 5;
  players[p].tapped[c] = 1;
}

// The turn state every reset clears: targets, bonuses, printed power and toughness restored,
// no shield.
void ExpectTurnStateCleared(int p, int c) {
  const CardStats& s = players[p].stats[c];
  EXPECT_EQ(s.target, 0);
  EXPECT_EQ(s.skillTarget, 0);
  EXPECT_EQ(s.curPower, 2);
  EXPECT_EQ(s.curToughness, 3);
  EXPECT_EQ(s.powerBonus, 0);
  EXPECT_EQ(s.toughnessBonus, 0);
  EXPECT_FALSE(HasAttribute(p, c, ATTR_SHIELD));
}

void ExpectUntouched(int p, int c, int zone) {
  EXPECT_EQ(players[p].zone[c], zone);
  EXPECT_EQ(players[p].tapped[c], 1);
  EXPECT_EQ(players[p].stats[c].curPower, 5);
  EXPECT_EQ(players[p].stats[c].target, 4);
  EXPECT_EQ(players[p].stats[c].combatDamage, 5);
  EXPECT_TRUE(HasAttribute(p, c, ATTR_SICKNESS));
  EXPECT_TRUE(HasAttribute(p, c, ATTR_SHIELD));
}

// Both players: cards 1..3 worn creatures in Attack, Block and Play, card 4 one in the Hand,
// card 5 one in the Graveyard. The numbers run backwards, so cards are reached by number.
class PhaseResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshGame(7);
    for (int p = 0; p < 2; ++p) {
      BuildReversedDeck(p, 6, p == 0 ? "Tavrin" : "Holbreck");
      PutWornCreature(p, 1, 6, ZONE_ATTACK);
      PutWornCreature(p, 2, 5, ZONE_BLOCK);
      PutWornCreature(p, 3, 4, ZONE_PLAY);
      PutWornCreature(p, 4, 3, ZONE_HAND);
      PutWornCreature(p, 5, 2, ZONE_GRAVEYARD);
    }
    players[0].landPlayed = 1;
    players[0].hasActed = 1;
    players[0].attackDeclared = 1;
    players[1].landPlayed = 0;
    players[1].hasActed = 1;
    players[1].attackDeclared = 0;
    ASSERT_TRUE(GameStateIsOk()) << GameStateFault();
  }
};

TEST_F(PhaseResetTest, BeginningFreesTheActivePlayerAndHoldsTheOpponent) {
  BeginningPhase(true, 0);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();

  EXPECT_EQ(players[0].hasActed, 0);
  EXPECT_EQ(players[0].landPlayed, 0);
  EXPECT_EQ(players[0].attackDeclared, 0);
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(players[0].zone[c], ZONE_PLAY);
    EXPECT_EQ(players[0].tapped[c], 0);
    EXPECT_EQ(players[0].stats[c].combatDamage, 0);
    EXPECT_FALSE(HasAttribute(0, c, ATTR_SICKNESS));
    ExpectTurnStateCleared(0, c);
  }

  EXPECT_EQ(players[1].hasActed, 0);
  EXPECT_EQ(players[1].landPlayed, 1);
  EXPECT_EQ(players[1].attackDeclared, 1);
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(players[1].zone[c], ZONE_PLAY);
    EXPECT_EQ(players[1].tapped[c], 1);  // stays tapped until its own turn
    EXPECT_EQ(players[1].stats[c].combatDamage, 0);
    EXPECT_TRUE(HasAttribute(1, c, ATTR_SICKNESS));
    ExpectTurnStateCleared(1, c);
  }

  // Cards out of play are left as they are, on both sides.
  for (int p = 0; p < 2; ++p) {
    ExpectUntouched(p, 4, ZONE_HAND);
    ExpectUntouched(p, 5, ZONE_GRAVEYARD);
  }
}

TEST_F(PhaseResetTest, SicknessLastsUntilTheControllersNextBeginning) {
  // Player 1's turn follows the one in which player 0's creatures arrived.
  BeginningPhase(false, 1);
  EXPECT_TRUE(HasAttribute(0, 3, ATTR_SICKNESS));
  EXPECT_EQ(players[0].tapped[3], 1);
  EXPECT_EQ(players[0].landPlayed, 1);
  EXPECT_EQ(players[1].landPlayed, 0);
  BeginningPhase(true, 0);
  EXPECT_FALSE(HasAttribute(0, 3, ATTR_SICKNESS));
  EXPECT_EQ(players[0].tapped[3], 0);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST_F(PhaseResetTest, EndingClearsTheTurnButNotZonesTappingOrSickness) {
  EndingPhase(false, 1);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  const int zones[4] = {0, ZONE_ATTACK, ZONE_BLOCK, ZONE_PLAY};
  for (int p = 0; p < 2; ++p) {
    for (int c = 1; c <= 3; ++c) {
      SCOPED_TRACE(testing::Message() << "player " << p << " card " << c);
      ExpectTurnStateCleared(p, c);
      EXPECT_EQ(players[p].zone[c], zones[c]);
      EXPECT_EQ(players[p].tapped[c], 1);
      EXPECT_EQ(players[p].stats[c].combatDamage, 5);
      EXPECT_TRUE(HasAttribute(p, c, ATTR_SICKNESS));
    }
    ExpectUntouched(p, 4, ZONE_HAND);
    ExpectUntouched(p, 5, ZONE_GRAVEYARD);
    EXPECT_EQ(players[p].hasActed, 1);  // the flags are the BEGINNING's business
  }
}

// Draws the whole library in number order, then draws twice from the empty library.
struct EmptyLibraryCase {
  int deckSize;
  int lifeAfter;  // life once the empty library has been drawn from, starting at 20
};

class DrawCardTest : public ::testing::TestWithParam<EmptyLibraryCase> {};

TEST_P(DrawCardTest, DrawsInNumberOrderThenReportsTheEmptyLibrary) {
  const EmptyLibraryCase& t = GetParam();
  FreshGame(3);
  BuildReversedDeck(0, t.deckSize, "Tavrin");
  players[0].life = 20;
  players[0].zone[t.deckSize] = ZONE_HAND;  // number 1 is already in the hand

  SessionResult drawing = RunOnConsole("", [&] {
    for (int k = 2; k <= t.deckSize; ++k) {
      int c = DrawCard(true, 0);
      ASSERT_EQ(players[0].stats[c].number, k);
      ASSERT_EQ(players[0].zone[c], ZONE_HAND);
    }
  });
  EXPECT_EQ(drawing.output, "");
  EXPECT_EQ(players[0].life, 20);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();

  int16_t first = 0, second = 0;
  SessionResult empty = RunOnConsole("", [&] {
    first = DrawCard(true, 0);
    second = DrawCard(true, 0);
  });
  EXPECT_EQ(empty.output, "Tavrin Library not enough.\nTavrin Library not enough.\n");
  // The card found for the last number tried, the deck's last one: card index 1.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(players[0].life, t.lifeAfter);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

INSTANTIATE_TEST_SUITE_P(DeckSizes, DrawCardTest,
                         ::testing::Values(EmptyLibraryCase{25, 20}, EmptyLibraryCase{35, 20},
                                           EmptyLibraryCase{36, 0}, EmptyLibraryCase{60, 0}),
                         [](const ::testing::TestParamInfo<EmptyLibraryCase>& param) {
                           return "Deck" + std::to_string(param.param.deckSize);
                         });

TEST(DrawCard, PlayerWithoutADeckFindsNothing) {
  FreshGame(1);
  deckPlans[1].entry[PLAN_DECK_SIZE] = 0;
  StrSet(players[1].name, "Holbreck");
  players[1].life = 9;
  int16_t drawn = -1;
  SessionResult r = RunOnConsole("", [&] { drawn = DrawCard(false, 1); });
  EXPECT_EQ(r.output, "Holbreck Library not enough.\n");
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(players[1].life, 9);
  EXPECT_EQ(players[1].zone[0], ZONE_LIBRARY);  // the unused slot 0 is never moved
}

TEST(ChooseDiscard, EmptyHandIsAskedOnceToNoEffect) {
  FreshGame(1);
  BuildReversedDeck(0, 25, "Tavrin");
  int16_t answer = 0;
  std::string keys =
      "4\n"   // the one answer asked for
      "9\n";  // never read
  SessionResult r = RunOnConsole(keys, [&] { answer = ChooseDiscard(true, 0); });
  EXPECT_EQ(answer, 4);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output, HandOfLands({}) + "Tavrin Choose discard No#");
  for (int c = 1; c <= 25; ++c) EXPECT_EQ(players[0].zone[c], ZONE_LIBRARY);
}

TEST(ChooseDiscard, TheChosenHandCardGoesToTheGraveyard) {
  FreshGame(1);
  BuildReversedDeck(1, 25, "Holbreck");
  players[1].zone[20] = ZONE_HAND;  // number 6
  players[1].zone[21] = ZONE_HAND;  // number 5
  int16_t answer = 0;
  std::string keys = "6\n";  // discard No# 6
  SessionResult r = RunOnConsole(keys, [&] { answer = ChooseDiscard(false, 1); });
  EXPECT_EQ(answer, 6);
  EXPECT_EQ(players[1].zone[20], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[21], ZONE_HAND);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(ChooseDiscard, AWrongNumberAsksAgain) {
  FreshGame(1);
  BuildReversedDeck(0, 25, "Tavrin");
  players[0].zone[24] = ZONE_HAND;  // number 2
  players[0].zone[22] = ZONE_HAND;  // number 4
  int16_t answer = 0;
  std::string keys =
      "3\n"   // in the library
      "30\n"  // finds no card
      "4\n";  // in the hand
  SessionResult r = RunOnConsole(keys, [&] { answer = ChooseDiscard(true, 0); });
  EXPECT_EQ(answer, 4);
  const std::string ask = "Tavrin Choose discard No#";
  const std::string hand = HandOfLands({2, 4});
  EXPECT_EQ(r.output, hand + ask + hand + ask + hand + ask);
  EXPECT_EQ(players[0].zone[22], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[23], ZONE_LIBRARY);
  EXPECT_EQ(players[0].zone[24], ZONE_HAND);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Player 1 holds a hand of the nine numbers 1..9 of a 25-card deck.
class HandLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshGame(1);
    BuildReversedDeck(1, 25, "Holbreck");
    for (int n = 1; n <= 9; ++n) players[1].zone[26 - n] = ZONE_HAND;
  }
  const std::string ask = "Holbreck Choose discard No#";
};

TEST_F(HandLimitTest, NineCardsAskTwice) {
  std::string keys =
      "1\n"   // nine cards: discard No# 1
      "9\n"   // eight cards: discard No# 9
      "5\n";  // seven cards: never asked
  SessionResult r = RunOnConsole(keys, [] { DiscardToHandLimit(false, 1); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output, HandOfLands({1, 2, 3, 4, 5, 6, 7, 8, 9}) + ask +
                          HandOfLands({2, 3, 4, 5, 6, 7, 8, 9}) + ask +
                          HandOfLands({2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(players[1].zone[25], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[17], ZONE_GRAVEYARD);
  EXPECT_EQ(players[1].zone[21], ZONE_HAND);  // the third answer was never asked for
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST_F(HandLimitTest, AWrongNumberAsksAgainWithoutAMessage) {
  // Each wrong answer lists the hand again and asks again.
  std::string keys =
      "12\n"  // lies in the library
      "0\n"   // names no card of the deck (an unused slot above it holds 0)
      "99\n"  // finds no card
      "3\n"   // discards No# 3
      "4\n";  // discards No# 4: seven are left
  SessionResult r = RunOnConsole(keys, [] { DiscardToHandLimit(false, 1); });
  const std::string nine = HandOfLands({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(r.output, nine + ask + nine + ask + nine + ask + nine + ask +
                          HandOfLands({1, 2, 4, 5, 6, 7, 8, 9}) + ask +
                          HandOfLands({1, 2, 5, 6, 7, 8, 9}));
  EXPECT_EQ(players[1].zone[14], ZONE_LIBRARY);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST_F(HandLimitTest, SevenCardsAreOnlyListed) {
  players[1].zone[18] = ZONE_LIBRARY;  // number 8
  players[1].zone[17] = ZONE_LIBRARY;  // number 9
  SessionResult r = RunOnConsole("", [] { DiscardToHandLimit(false, 1); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output, HandOfLands({1, 2, 3, 4, 5, 6, 7}));
}

// A record from a damaged deck file: duplicate and missing numbers, numbers on cards above the
// deck size, the odd zone byte 8, and a deck size above the card slots. The phase work must
// stay inside the arrays and end.
TEST(PhaseWork, SurvivesADamagedRecord) {
  FreshGame(5);
  StrSet(players[0].name, "Tavrin");
  deckPlans[0].entry[PLAN_DECK_SIZE] = 127;
  deckPlans[1].entry[PLAN_DECK_SIZE] = -3;
  for (int c = 1; c <= kMaxCards; ++c) {
    int zone = c % 5 == 0 ? ZONE_SIDEBOARD : (c % 5 == 1 ? ZONE_LIBRARY : ZONE_ATTACK);
    PutCard(0, c, c % 7 == 0 ? 3 : 127 - c, zone, {ATTR_CREATURE});
    PutCard(1, c, c, ZONE_ATTACK, {ATTR_CREATURE});
  }
  SessionResult r = RunOnConsole("", [&] {
    BeginningPhase(true, 0);
    EndingPhase(true, 0);
    for (int i = 0; i < 120; ++i) DrawCard(true, 0);
    DrawCard(false, 1);
  });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.output.find("Tavrin Library not enough.\n"), std::string::npos);
  EXPECT_EQ(players[0].zone[100], ZONE_SIDEBOARD);
  EXPECT_EQ(players[0].zone[1], ZONE_HAND);      // number 126 is reached
  EXPECT_EQ(players[0].zone[21], ZONE_LIBRARY);  // hidden behind card 7, which also holds 3
  EXPECT_EQ(players[0].life, 0);
  EXPECT_EQ(players[1].zone[1], ZONE_ATTACK);  // deck size below 1 reaches no card
}

}  // namespace
