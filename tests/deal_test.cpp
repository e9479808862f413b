// The library shuffle, the opening hand, mulligans and the starting life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/random.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

// Player p holds a freshly made deck of size lands: card c carries number c, all in the Library.
void BuildFreshDeck(int p, int size, const char* name) {
  deckPlans[p].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(size);
  for (int c = 1; c <= size; ++c) PutCard(p, c, c, ZONE_LIBRARY, {ATTR_LAND});
  StrSet(players[p].name, name);
}

// Every number 1..size is held by exactly one of the cards 1..size.
void ExpectNumbersArePermutation(int p, int size) {
  int holders[kMaxCards + 1] = {};
  for (int c = 1; c <= size; ++c) {
    int n = players[p].stats[c].number;
    ASSERT_GE(n, 1);
    ASSERT_LE(n, size);
    ++holders[n];
  }
  for (int n = 1; n <= size; ++n) EXPECT_EQ(holders[n], 1) << "number " << n;
}

int CountInZone(int p, int zone) {
  int count = 0;
  for (int c = 1; c <= DeckSize(p); ++c) count += players[p].zone[c] == zone;
  return count;
}

// The listing of a hand of lands holding the numbers 1..count.
std::string HandOfLands(int count) {
  std::string text = std::string(34, ' ') + "[Hand]\n";
  for (int n = 1; n <= count; ++n) {
    char line[32];
    std::snprintf(line, sizeof line, "%3d [%3d]Land \n", n, n);
    text += line;
  }
  return text + std::string(69, ' ') + "[" + std::to_string(count) + "]\n";
}

int CountOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

TEST(ShuffleLibrary, PermutesTheNumbersOfAFreshDeck) {
  FreshGame(11);
  BuildFreshDeck(0, 60, "Tavrin");
  ShuffleLibrary(true, 0, 100);
  ExpectNumbersArePermutation(0, 60);
  int moved = 0;
  for (int c = 1; c <= 60; ++c) moved += players[0].stats[c].number != c;
  EXPECT_GT(moved, 40);
  EXPECT_EQ(FindCardByNumber(true, 61), 0);
  EXPECT_EQ(CountInZone(0, ZONE_LIBRARY), 60);  // only numbers move
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(ShuffleLibrary, CountZeroStandsForAHundred) {
  int8_t withHundred[kMaxCards + 1];
  FreshGame(21);
  BuildFreshDeck(1, 40, "Holbreck");
  ShuffleLibrary(false, 1, 100);
  for (int c = 1; c <= 40; ++c) withHundred[c] = players[1].stats[c].number;

  FreshGame(21);
  BuildFreshDeck(1, 40, "Holbreck");
  ShuffleLibrary(false, 1, 0);
  for (int c = 1; c <= 40; ++c) EXPECT_EQ(players[1].stats[c].number, withHundred[c]) << c;

  // One exchange moves exactly two numbers.
  FreshGame(21);
  BuildFreshDeck(1, 40, "Holbreck");
  ShuffleLibrary(false, 1, 1);
  int moved = 0;
  for (int c = 1; c <= 40; ++c) moved += players[1].stats[c].number != c;
  EXPECT_EQ(moved, 2);
}

TEST(ShuffleLibrary, TestsByNumberAndExchangesByIndex) {
  // Card 1 is in the hand and holds 3; the library cards 2 and 3 hold 1 and 2. The only numbers
  // that pass are 1 and 2, so the exchange is between cards 1 and 2 by index: the hand card
  // takes number 1 and the library card 2 takes its 3.
  FreshGame(2);
  deckPlans[0].entry[PLAN_DECK_SIZE] = 3;
  PutCard(0, 1, 3, ZONE_HAND, {ATTR_LAND});
  PutCard(0, 2, 1, ZONE_LIBRARY, {ATTR_LAND});
  PutCard(0, 3, 2, ZONE_LIBRARY, {ATTR_LAND});
  ShuffleLibrary(true, 0, 1);
  EXPECT_EQ(players[0].stats[1].number, 1);
  EXPECT_EQ(players[0].stats[2].number, 3);
  EXPECT_EQ(players[0].stats[3].number, 2);
  EXPECT_EQ(players[0].zone[1], ZONE_HAND);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(ShuffleLibrary, HandCardsChangeNumbersInAMulligansShuffle) {
  FreshGame(8);
  BuildFreshDeck(0, 25, "Tavrin");
  ShuffleLibrary(true, 0, 100);
  int8_t before[kMaxCards + 1];
  for (int n = 1; n <= 5; ++n) players[0].zone[FindCardByNumber(true, n)] = ZONE_HAND;
  for (int c = 1; c <= 25; ++c) before[c] = players[0].stats[c].number;
  ShuffleLibrary(true, 0, 100);
  int handChanged = 0;
  for (int c = 1; c <= 25; ++c) {
    if (players[0].zone[c] == ZONE_HAND) handChanged += players[0].stats[c].number != before[c];
  }
  EXPECT_GT(handChanged, 0);
  EXPECT_EQ(CountInZone(0, ZONE_HAND), 5);
  ExpectNumbersArePermutation(0, 25);
}

TEST(ShuffleLibrary, FewerThanTwoLibraryCardsExchangeNothing) {
  // A slot that never received a deck: no number finds a card.
  FreshGame(4);
  ShuffleLibrary(true, 0, 100);
  for (int c = 1; c <= kMaxCards; ++c) EXPECT_EQ(players[0].stats[c].number, 0);

  // One library card left, the rest in the hand.
  BuildFreshDeck(1, 25, "Holbreck");
  for (int c = 2; c <= 25; ++c) players[1].zone[c] = ZONE_HAND;
  ShuffleLibrary(false, 1, 100);
  for (int c = 1; c <= 25; ++c) EXPECT_EQ(players[1].stats[c].number, c);
}

TEST(ShuffleLibrary, StaysInsideTheCardsOnADamagedRecord) {
  // A deck size above the card slots, numbers up to 127 and doubles: the numbers above 100
  // can never be exchanged by index, the rest are mixed among the cards holding them.
  FreshGame(6);
  deckPlans[0].entry[PLAN_DECK_SIZE] = 127;
  int held[128] = {};
  for (int c = 1; c <= kMaxCards; ++c) {
    int number = c % 9 == 0 ? 50 : 27 + c;
    PutCard(0, c, number, c % 4 == 0 ? ZONE_SIDEBOARD : ZONE_LIBRARY, {ATTR_LAND});
    ++held[number];
  }
  ShuffleLibrary(true, 0, 100);
  int after[128] = {};
  for (int c = 1; c <= kMaxCards; ++c) ++after[players[0].stats[c].number];
  for (int n = 0; n < 128; ++n) EXPECT_EQ(after[n], held[n]) << "number " << n;
}

// The shuffle as the rule reads, every number looked up afresh at every draw: the reference
// the shuffle's own bookkeeping of which card each number finds must agree with.
bool ReferenceExchangeable(bool isPlayer0, int p, int n) {
  if (n > kMaxCards) return false;
  int c = FindCardByNumber(isPlayer0, static_cast<int16_t>(n));
  return c != 0 && players[p].zone[c] == ZONE_LIBRARY;
}

void ReferenceShuffle(bool isPlayer0, int p, int exchanges) {
  int n = DeckSize(p);
  for (int i = 0; i < exchanges; ++i) {
    int usable = 0;
    for (int k = 1; k <= n && usable < 2; ++k) usable += ReferenceExchangeable(isPlayer0, p, k);
    if (usable < 2) return;
    int a, b;
    do a = 1 + Random(n);
    while (!ReferenceExchangeable(isPlayer0, p, a));
    do b = 1 + Random(n);
    while (b == a || !ReferenceExchangeable(isPlayer0, p, b));
    std::swap(players[p].stats[a].number, players[p].stats[b].number);
  }
}

struct DamagedShuffleCase {
  const char* what;
  int deckSize;
  bool isPlayer0;  // the flag the shuffle of player 0 runs with
  int (*numberOf)(int c);
  int (*zoneOf)(int c);
};

class ShuffleOnDamagedRecords : public ::testing::TestWithParam<DamagedShuffleCase> {};

TEST_P(ShuffleOnDamagedRecords, DrawsAndExchangesAsLookingEveryNumberUpAfresh) {
  const DamagedShuffleCase& t = GetParam();
  auto build = [&] {
    FreshGame(21);
    deckPlans[0].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(t.deckSize);
    deckPlans[1].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(t.deckSize);
    for (int p = 0; p < 2; ++p) {
      for (int c = 1; c <= kMaxCards; ++c) PutCard(p, c, t.numberOf(c), t.zoneOf(c), {ATTR_LAND});
    }
  };
  std::vector<int> expected, got;
  build();
  ReferenceShuffle(t.isPlayer0, 0, 100);
  for (int c = 1; c <= kMaxCards; ++c) expected.push_back(players[0].stats[c].number);
  expected.push_back(Random(1000000));  // the same draws were taken
  build();
  ShuffleLibrary(t.isPlayer0, 0, 100);
  for (int c = 1; c <= kMaxCards; ++c) got.push_back(players[0].stats[c].number);
  got.push_back(Random(1000000));
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShuffleOnDamagedRecords,
    ::testing::Values(
        // doubles inside the deck: the lower card carrying a number is the one found, and an
        // exchange can hand the number on to the next card carrying it
        DamagedShuffleCase{"doubles", 30, true,
                           [](int c) { return c > 30       ? 0
                                              : c % 2 == 0 ? c
                                                           : (c + 1) / 2; },
                           [](int c) { return c % 2 == 0 ? int{ZONE_HAND} : int{ZONE_LIBRARY}; }},
        // an earlier, bigger deck's numbers left above this one's cards
        DamagedShuffleCase{"leftovers", 25, true, [](int c) { return c <= 25 ? 26 - c : c - 20; },
                           [](int) { return int{ZONE_LIBRARY}; }},
        // numbers outside the deck, and a deck size above the card slots
        DamagedShuffleCase{
            "outside", 127, true, [](int c) { return c % 7 == 0 ? -c : 128 - c; },
            [](int c) { return c % 3 == 0 ? int{ZONE_GRAVEYARD} : int{ZONE_LIBRARY}; }},
        // player 0's cards shuffled by the other player's numbers
        DamagedShuffleCase{"crossed", 20, false, [](int c) { return c <= 20 ? 1 + c % 7 : c; },
                           [](int c) { return c % 2 == 0 ? int{ZONE_LIBRARY} : int{ZONE_HAND}; }}),
    [](const ::testing::TestParamInfo<DamagedShuffleCase>& param) {
      return std::string(param.param.what);
    });

TEST(ShuffleLibrary, StopsWhenExchangesLeaveTooFewLibraryNumbers) {
  // A deck file that passes the load: every number 1..3 finds a card, but cards 1 and 4 lie
  // outside the numbering. Exchanging numbers 1 and 3 by index moves number 1 onto card 1 in
  // the hand, and only one number can take part after that.
  FreshGame(8);
  deckPlans[0].entry[PLAN_DECK_SIZE] = 3;
  PutCard(0, 1, 0, ZONE_HAND, {ATTR_LAND});
  PutCard(0, 2, 0, ZONE_LIBRARY, {ATTR_LAND});
  PutCard(0, 3, 1, ZONE_LIBRARY, {ATTR_LAND});
  PutCard(0, 4, 2, ZONE_HAND, {ATTR_LAND});
  PutCard(0, 5, 3, ZONE_LIBRARY, {ATTR_LAND});
  ShuffleLibrary(true, 0, 100);  // returns instead of drawing forever
  int held[4] = {};
  for (int c = 1; c <= 5; ++c) ++held[players[0].stats[c].number];
  EXPECT_EQ(held[0], 2);
  EXPECT_EQ(held[1] + held[2] + held[3], 3);
  std::string keys =
      "Y"   // shuffle ok
      "n";  // hand kept
  SessionResult r = RunOnConsole(keys, [] { DealOpeningHand(true, 0); });
  EXPECT_EQ(r.exitCode, -1);
}

// The deal with a number of mulligans: hand sizes and starting life by deck size.
struct DealCase {
  int deckSize;
  int mulligans;
  int handSize;
  int life;
};

class DealOpeningHandTest : public ::testing::TestWithParam<DealCase> {};

TEST_P(DealOpeningHandTest, DealsOneCardFewerForEveryMulligan) {
  const DealCase& t = GetParam();
  FreshGame(31);
  BuildFreshDeck(0, t.deckSize, "Tavrin");
  // Each deal: the shuffle is accepted, the hand listed, and a mulligan taken or refused.
  int fullHand = t.deckSize > 25 ? 7 : 5;
  std::string keys;
  std::string expected;
  for (int deal = 0; deal <= t.mulligans; ++deal) {
    keys += deal < t.mulligans ? "y"   // shuffle ok
                                 "Y"   // mulligan taken
                               : "Y"   // shuffle ok
                                 "n";  // hand kept
    expected += "Are  Tavrin Shuffle ok? (Y/n)\n" + HandOfLands(std::max(0, fullHand - deal)) +
                "Are  Tavrin muligan? (Y/n)\n";
  }
  SessionResult r = RunOnConsole(keys, [] { DealOpeningHand(true, 0); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(CountInZone(0, ZONE_HAND), t.handSize);
  EXPECT_EQ(CountInZone(0, ZONE_LIBRARY), t.deckSize - t.handSize);
  for (int n = 1; n <= t.handSize; ++n)  // the top of the library was dealt
    EXPECT_EQ(players[0].zone[FindCardByNumber(true, n)], ZONE_HAND) << "number " << n;
  EXPECT_EQ(players[0].life, t.life);
  ExpectNumbersArePermutation(0, t.deckSize);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

INSTANTIATE_TEST_SUITE_P(DeckSizes, DealOpeningHandTest,
                         ::testing::Values(DealCase{25, 0, 5, 15}, DealCase{25, 1, 4, 15},
                                           DealCase{25, 2, 3, 15}, DealCase{26, 0, 7, 20},
                                           DealCase{40, 0, 7, 20}, DealCase{40, 1, 6, 20},
                                           DealCase{40, 2, 5, 20}, DealCase{60, 0, 7, 20},
                                           DealCase{60, 1, 6, 20}, DealCase{60, 2, 5, 20},
                                           DealCase{60, 7, 0, 20}, DealCase{60, 9, 0, 20}),
                         [](const ::testing::TestParamInfo<DealCase>& param) {
                           return "Deck" + std::to_string(param.param.deckSize) + "Mulligans" +
                                  std::to_string(param.param.mulligans);
                         });

TEST(DealOpeningHand, ShuffleIsAskedAgainUntilY) {
  FreshGame(9);
  BuildFreshDeck(1, 25, "Holbreck");
  // The input runs out before any Y.
  std::string keys =
      "\n"  // shuffle ok? Enter: shuffle again
      "n"   // shuffle ok? no: again
      "x";  // shuffle ok? any other key: again
  SessionResult r = RunOnConsole(keys, [] { DealOpeningHand(false, 1); });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output,
            "Are  Holbreck Shuffle ok? (Y/n)\nAre  Holbreck Shuffle ok? (Y/n)\n"
            "Are  Holbreck Shuffle ok? (Y/n)\nAre  Holbreck Shuffle ok? (Y/n)\nInput ended.\n");
  EXPECT_EQ(CountInZone(1, ZONE_HAND), 0);  // nothing is dealt before a Y
  EXPECT_EQ(players[1].life, 0);
  ExpectNumbersArePermutation(1, 25);
}

TEST(DealOpeningHand, RejectedHandReturnsToTheLibrary) {
  // A hand of 5 taken back four times, with a reshuffle refused in between: each deal draws
  // from the whole deck, so the last hand is one card and the other 24 are in the library.
  FreshGame(13);
  BuildFreshDeck(0, 25, "Tavrin");
  std::string keys =
      "y"   // shuffle ok
      "Y"   // mulligan: a hand of 4
      "n"   // shuffle refused: shuffled again
      "y"   // shuffle ok
      "Y"   // mulligan: 3
      "y"   // shuffle ok
      "Y"   // mulligan: 2
      "y"   // shuffle ok
      "Y"   // mulligan: 1
      "y"   // shuffle ok
      "n";  // the hand of one is kept
  SessionResult r = RunOnConsole(keys, [] { DealOpeningHand(true, 0); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(CountOf(r.output, "Shuffle ok?"), 6);
  EXPECT_EQ(CountOf(r.output, "muligan?"), 5);
  EXPECT_EQ(CountInZone(0, ZONE_HAND), 1);
  EXPECT_EQ(CountInZone(0, ZONE_LIBRARY), 24);
  EXPECT_EQ(players[0].zone[FindCardByNumber(true, 1)], ZONE_HAND);
}

}  // namespace
