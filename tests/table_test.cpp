// At the table: the board at a glance on small hand-built states, and the help at the menu.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/seats.h"
#include "game/action_menu.h"
#include "game/board.h"
#include "solo/solo.h"
#include "stack/stack.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// Ann's creature c with current power and toughness as cast.
void AnnsCreature(int p, int c, int zone, int power, int toughness) {
  PutPlayCard(p, c, zone, {ATTR_CREATURE, ATTR_FOREST}, {power, toughness, 2});
  players[p].stats[c].curPower = static_cast<int8_t>(power);
  players[p].stats[c].curToughness = static_cast<int8_t>(toughness);
}

std::string Board() {
  return RunOnConsole("", [] { ShowBoard(); }).output;
}

TEST(Board, CountsAndWhatIsInPlay) {
  PlayGame(25, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  players[0].tapped[3] = 1;
  AnnsCreature(0, 4, ZONE_PLAY, 2, 2);
  PutPlayCard(0, 5, ZONE_PLAY, {ATTR_ARTIFACT});
  players[0].tapped[5] = 1;
  PutPlayCard(0, 6, ZONE_GRAVEYARD, {ATTR_SORCERY, ATTR_DRAW});
  players[1].life = 7;
  PutPlayCard(1, 1, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW});
  PutPlayCard(1, 2, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  EXPECT_EQ(Board(),
            "Ann: life 20, hand 1, library 19, graveyard 1; lands 2 (1 tapped)\n"
            "  in play: 4 2/2, 5 artifact(t)\n"
            "Bob: life 7, hand 2, library 23, graveyard 0; lands 0\n");
}

// The attack with its blockers, the stack top first, and a line of cards too many for the
// screen ending with how many more there are.
TEST(Board, CombatStackAndALineTooLong) {
  PlayGame(60, PHASE_BLOCK);
  AnnsCreature(0, 7, ZONE_ATTACK, 3, 3);
  AnnsCreature(0, 9, ZONE_ATTACK, 2, 6);
  players[0].tapped[7] = players[0].tapped[9] = 1;
  players[0].attackDeclared = 1;
  AnnsCreature(1, 3, ZONE_BLOCK, 1, 1);
  AnnsCreature(1, 4, ZONE_BLOCK, 0, 4);
  players[1].stats[3].target = players[0].stats[7].number;
  players[1].stats[4].target = players[0].stats[7].number;
  PutPlayCard(1, 12, ZONE_STACK, {ATTR_INSTANT, ATTR_DAMAGE});
  WaitOnStack(1, 12);
  PutPlayCard(0, 20, ZONE_STACK, {ATTR_SORCERY, ATTR_DRAW});
  WaitOnStack(0, 20);
  for (int c = 30; c < 50; ++c) AnnsCreature(1, c, ZONE_PLAY, 10, 10);
  std::string board = Board();
  std::istringstream lines(board);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Ann: life 20, hand 0, library 57, graveyard 0; lands 0");
  std::getline(lines, line);
  EXPECT_EQ(line, "  in play: 7 3/3(t), 9 2/6(t)");
  std::getline(lines, line);
  EXPECT_EQ(line, "Bob: life 20, hand 0, library 37, graveyard 0; lands 0");
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 40), "  in play: 3 1/1, 4 0/4, 30 10/10, 31 10");
  EXPECT_LE(line.size(), 79u) << "a line no wider than 80 columns less one";
  size_t more = line.rfind(" +");
  ASSERT_NE(more, std::string::npos) << line;
  int shown = 1;  // the cards written, separated by ", "
  for (size_t at = line.find(", "); at < more; at = line.find(", ", at + 1)) ++shown;
  EXPECT_EQ(line.substr(more), " +" + std::to_string(22 - shown) + " more") << line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Combat: 7 3/3(t) attacks, blocked by 3 1/1 and 4 0/4; 9 2/6(t) attacks");
  std::getline(lines, line);
  EXPECT_EQ(line, "Stack, top first: Ann 20 Sorcery; Bob 12 Instant");
  EXPECT_FALSE(std::getline(lines, line)) << "at most six lines";
}

// The board comes before a person's menu where the seats or --board say so.
TEST(Board, ShownBeforeAPersonsMenuWhereTheSeatsSay) {
  struct Case {
    SeatMode seats;
    BoardMode mode;
    bool before0, before1;
  };
  const Case cases[] = {
      {SEATS_HOT_SEAT, BOARD_DEFAULT, false, false},  {SEATS_HOT_SEAT, BOARD_YES, true, true},
      {SEATS_COMPUTER_1, BOARD_DEFAULT, true, false}, {SEATS_COMPUTER_1, BOARD_NO, false, false},
      {SEATS_TWO_SCREENS, BOARD_DEFAULT, true, true}, {SEATS_WATCHING, BOARD_YES, false, false},
  };
  for (const Case& c : cases) {
    SetSeats(c.seats);
    SetBoardMode(c.mode);
    EXPECT_EQ(BoardBefore(0), c.before0) << c.seats << " " << c.mode;
    EXPECT_EQ(BoardBefore(1), c.before1) << c.seats << " " << c.mode;
  }
  SetSeats(SEATS_HOT_SEAT);
  SetBoardMode(BOARD_DEFAULT);
}

// "?" lists the keys, marking those that would act now (a land to play here, not a creature
// to cast), and the menu comes again; nothing is done.
TEST(Help, TheKeysWithThoseThatWouldActNowMarked) {
  PlayGame(25, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
  StartSolo(KIND_HUMAN, KIND_HUMAN, false, 1, 1);  // the legal answers the help marks by
  SessionResult r = RunOnConsole("?00", [] { ActionMenu(true, 0); });
  const std::string menuAgain = "Ann[MAIN 1]";
  size_t help = r.output.find("Keys (* can do something now):\n");
  ASSERT_NE(help, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" * 3    play a land", help), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("   5    cast a creature", help), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" * E    end the turn", help), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(menuAgain, help), std::string::npos) << "the menu comes again";
  EXPECT_EQ(players[0].zone[1], ZONE_HAND) << "nothing was done";
  ConSetAnswerSource(nullptr);
}

}  // namespace
