// The seats: who answers each player's questions and which screen shows which player's hidden
// cards. Every way of playing (hot-seat, against the computer, watching, a replay, two
// screens) is one row of one table; the game asks the row in force and never the mode.
#pragma once

#include <cstdint>

#include "core/question.h"

// Who answers a player's questions.
enum Answerer : uint8_t {
  ANSWERS_KEYBOARD,  // this terminal's keyboard (or the input standing in for it)
  ANSWERS_COMPUTER,  // one of the computer players
  ANSWERS_REMOTE,    // the other terminal of a game on two screens
  ANSWERS_REPLAY,    // the recording being replayed
};

enum SeatMode : uint8_t {
  SEATS_HOT_SEAT,     // two people at one keyboard and one screen
  SEATS_COMPUTER_0,   // the computer plays player 0, a person player 1
  SEATS_COMPUTER_1,   // a person plays player 0, the computer player 1
  SEATS_WATCHING,     // the computer plays both; the screen watches
  SEATS_REPLAY,       // a recording of two screens played again on one, showing everything
  SEATS_TWO_SCREENS,  // player 0 at this terminal, player 1 at another
  kSeatModes,
};

// Who asks the questions nobody's own: the title, the pause after each turn, another game.
enum KeyboardRule : uint8_t {
  KEYBOARD_HERE,       // whoever sits at this keyboard
  KEYBOARD_BY_PLAYER,  // player 0, but the pause after a turn is the player whose turn ended
};

struct SeatRow {
  SeatMode mode;
  Answerer answers[2];    // who answers player p's questions
  uint8_t sitsAt[2];      // the screen player p plays at (kLocalScreen...), 0 for none
  uint8_t seesHidden[2];  // the screens that show player p's hidden cards
  uint8_t setUpOn[2];     // the screens player p's set-up is shown on; the rest get one line
  bool ownDeckFiles;      // a player's set-up saves and loads only his own record
  bool ownAutoSave;       // the automatic saves are written at the game's end (or when the
                          // program leaves), each on its own player's side
  KeyboardRule keyboard;
  bool board;  // the board at a glance before a person's menu, unless --board says otherwise
};

extern const SeatRow kSeatTable[kSeatModes];

// The row in force (hot-seat until set).
void SetSeats(SeatMode mode);
const SeatRow& Seats();

// The screens that show player p's hidden cards (his hand, his library's order, the numbers
// of the cards he draws); the others show them as blanks of one width.
uint8_t ScreensSeeing(int p);

// The player who answers q: its own player, or the one the row's keyboard rule names.
int PlayerAnswering(const Question& q);

// Whether player p answers at the remote terminal (so his deck files are on its side).
bool AnswersRemotely(int p);
