// The joined side of two screens: this terminal shows player 1's screen of a game another
// terminal hosts, answers his questions and keeps his deck files.
#pragma once

#include "core/console.h"

// Joins the game hosted at address: asks for the join code (or takes VELLUMAR_JOIN_CODE),
// proves it, then shows what the host sends and answers what it asks until the host ends the
// game, whose exit code it ends with. colour is --color at this terminal.
[[noreturn]] void RunJoiner(const char* address, ColourMode colour);

// Watches the game hosted at address: asks for the watch code (or takes VELLUMAR_WATCH_CODE),
// proves it, then shows what anyone may see of the game (no card of either hand, no library's
// order) until the host ends it. colour is --color at this terminal.
[[noreturn]] void RunWatcher(const char* address, ColourMode colour);
