// The action menu the players hand back and forth, its status block, and quitting.
#pragma once

#include "core/question.h"

// The menu exchange of the current phase, starting with (isPlayer0, p); returns when both
// players have passed with nothing done and nothing left on the stack.
void ActionMenu(bool isPlayer0, int p);

// The status block and the menu lines for the menu of (f, p).
void ShowStatus(bool f, int p);

// The farewell screen; ends the program with code 1.
[[noreturn]] void QuitGame();

// The test the menu's help marks the keys with: whether the menu of q would do something with
// key now (set by the players who list the legal answers; without it only the keys that
// always act are marked).
void SetMenuKeyTest(bool (*offered)(const Question& q, char key));
