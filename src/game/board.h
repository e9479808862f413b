// The board at a glance: before a person's menu, one block of at most six lines with what both
// players may see of the game: life and the counts of each zone, what is in play, the combat
// and the stack.
#pragma once

enum BoardMode : unsigned char {
  BOARD_DEFAULT,  // as the seats say: on against the computer and on two screens
  BOARD_NO,
  BOARD_YES,
};

// The value of --board: "no" or "yes". False for anything else.
bool ParseBoard(const char* text, BoardMode* mode);
void SetBoardMode(BoardMode mode);

// Whether the block is shown before the menu of player p: a person's, with the block on.
bool BoardBefore(int p);

// The block, in lines no wider than the screen (80 columns where it is not known).
void ShowBoard();
