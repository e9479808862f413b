// The action menu the players hand back and forth, its status block, and quitting.
#pragma once

// The menu exchange of the current phase, starting with (isPlayer0, p); returns when both
// players have passed with nothing done and nothing left on the stack.
void ActionMenu(bool isPlayer0, int p);

// The status block and the menu lines for the menu of (f, p).
void ShowStatus(bool f, int p);

// The farewell screen; ends the program with code 1.
[[noreturn]] void QuitGame();
