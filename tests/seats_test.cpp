// The seats: what each screen shows of a hand it may not see, on one screen and on two.
#include "core/seats.h"

#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/zone_listing.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

constexpr int kBlankLine = 35;  // a hidden card's line: as wide as the header's "["

std::string remoteScreen;
void KeepRemote(const char* bytes, size_t length) {
  remoteScreen.append(bytes, length);
}

// Bob (player 1) holds kinds[i] as card i + 1, a land or a creature.
void BobHolds(std::initializer_list<int> kinds) {
  PlayGame(10, PHASE_MAIN1);
  int c = 1;
  for (int kind : kinds) {
    if (kind == ATTR_LAND) PutPlayCard(1, c, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
    if (kind == ATTR_CREATURE)
      PutPlayCard(1, c, ZONE_HAND, {ATTR_CREATURE, ATTR_PLAIN}, {2, 2, 1}, {0, 1, 0, 0, 0, 0});
    ++c;
  }
}

std::string BlindHand(const std::string& filter, int cards) {
  std::string text = Spaces(34) + "[Hand]" + filter + "\n";
  for (int i = 0; i < cards; ++i) text += Spaces(kBlankLine) + "\n";
  return text + Spaces(69) + "[" + std::to_string(cards) + "]\n";
}

class SeatsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ConAttachRemoteScreen(nullptr, false, false, false);
    ConShowTypedAnswersOn(0);
    SetSeats(SEATS_HOT_SEAT);
  }
};

// A hand the screen may not see reads the same whatever kind the listing asks for and however
// many of that kind it holds: a line of one width for every card in it.
TEST_F(SeatsTest, AHiddenHandFilteredByKindTellsOnlyItsSize) {
  struct Case {
    const char* what;
    std::initializer_list<int> hand;
  };
  const Case cases[] = {
      {"no creature", {ATTR_LAND, ATTR_LAND, ATTR_LAND}},
      {"two creatures", {ATTR_CREATURE, ATTR_LAND, ATTR_CREATURE}},
      {"all creatures", {ATTR_CREATURE, ATTR_CREATURE, ATTR_CREATURE}},
  };
  SetSeats(SEATS_COMPUTER_1);
  for (const Case& c : cases) {
    BobHolds(c.hand);
    SessionResult r = RunOnConsole("", [] {
      ListZone(false, 1, ZONE_HAND, ATTR_CREATURE);
      ListZone(false, 1, ZONE_HAND, ATTR_LAND);
    });
    EXPECT_EQ(r.output, BlindHand("[Creature]", 3) + BlindHand("[Land]", 3)) << c.what;
  }
  // The person's own hand is shown as it is.
  BobHolds({ATTR_CREATURE, ATTR_LAND});
  SessionResult own = RunOnConsole("", [] { ListZone(true, 0, ZONE_HAND, ATTR_CREATURE); });
  EXPECT_EQ(own.output, EmptyListing("Hand", "Creature"));
}

// On two screens each screen shows its own player's hand and drawn numbers, and the other's
// as blanks; the hot-seat's one screen shows both.
TEST_F(SeatsTest, TwoScreensShowEachHandOnlyToItsPlayer) {
  BobHolds({ATTR_CREATURE, ATTR_LAND});
  PutPlayCard(0, 4, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  SetSeats(SEATS_TWO_SCREENS);
  remoteScreen.clear();
  SessionResult local = RunOnConsole("", [] {
    ConAttachRemoteScreen(KeepRemote, false, false, false);
    ListZone(true, 0, ZONE_HAND, 0);
    ListZone(false, 1, ZONE_HAND, 0);
    ConWrite("draw=");
    WriteDrawnNumber(1, 7);
    ConLineEnd();
    ConFlush();
  });
  const std::string annsHand =
      Spaces(34) + "[Hand]\n  4 [  1]Land               [Plain  ]\n" + Spaces(69) + "[1]\n";
  EXPECT_EQ(local.output, annsHand + BlindHand("", 2) + "draw=   \n");
  EXPECT_NE(remoteScreen.find("Creature"), std::string::npos) << remoteScreen;
  EXPECT_EQ(remoteScreen.substr(0, BlindHand("", 1).size()), BlindHand("", 1));
  EXPECT_NE(remoteScreen.find("draw=7\n"), std::string::npos) << remoteScreen;
  EXPECT_EQ(remoteScreen.find("[Plain  ]\n" + Spaces(69) + "[1]"), std::string::npos);

  SetSeats(SEATS_HOT_SEAT);
  SessionResult one = RunOnConsole("", [] { ListZone(false, 1, ZONE_HAND, 0); });
  EXPECT_NE(one.output.find("Creature"), std::string::npos) << one.output;
}

// Keys typed at this keyboard are shown on the other screen as the computer's are, but only
// where the question itself was written (a set-up's answers stay on its own screen).
TEST_F(SeatsTest, TypedAnswersShowOnTheOtherScreenWhereTheQuestionWas) {
  remoteScreen.clear();
  SessionResult r = RunOnConsole("5q", [] {
    ConAttachRemoteScreen(KeepRemote, false, false, false);
    ConShowTypedAnswersOn(kRemoteScreen);
    ConWrite("->");
    ConReadKey();
    uint8_t written = ConWriteTo(kLocalScreen);
    ConWrite("set-up?");
    ConReadKey();
    ConWriteTo(written);
    ConFlush();
  });
  EXPECT_EQ(r.output, "->set-up?");
  EXPECT_EQ(remoteScreen, "->5");
}

}  // namespace
