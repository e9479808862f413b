// The session: start-up, set-up of both players, the turns, the end of a game.
#pragma once

// Runs games until the players decline another; ends the program (exit code 0).
[[noreturn]] void RunSession();

// The steps of a session, each also run on its own by the tests.
void SetUpPlayer(int p);  // name, deck dialogue, deal and starting life of player p
void RunTurn();           // one turn of the player turnCounter names, all twelve phases
bool FinishGame();        // names the winner; true when the players want another game

// Called as every turn begins, before anything of it happens: the computer marks there the
// point its continuations play the turn again from.
void SetTurnStartWatcher(void (*watcher)());
