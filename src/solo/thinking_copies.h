// Thinking copies: processes forked to play the computer's continuations. A copy takes the
// default action of every signal (so it stops and continues with the game when the terminal
// stops the game's process group, and ends with it on Ctrl-C or a hangup), dies when the game
// does, and never writes the terminal, the screen or the session record.
#pragma once

#include <sys/types.h>

// Forks a copy with signals blocked across the fork, so no handler of the game can run in the
// copy before its actions are reset. In the copy it returns 0 with the copy made silent: its
// standard input and output lead nowhere, the console is memory and muted, the record is not
// its own. -1 when no copy could be made.
pid_t ForkThinkingCopy();

// Ends a copy at once: no exit work of the game (flushes, the record's end line) runs in it.
[[noreturn]] void EndThinkingCopy(int code);

// Processors the affinity mask lets the program run on (at least 1).
int AllowedProcessors();
