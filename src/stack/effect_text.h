// Pieces shared by the effect families: the names and numbers their messages are made of, the
// target lookups and the moves every family makes. Only the family files include this.
#pragma once

#include <cstdint>

#include "core/game_state.h"

// ---- Message pieces ------------------------------------------------------------------------
void WritePlayerName(int p);                 // p's name as stored
void WriteNameAndNumber(int p, int number);  // p's name, then number in 3 columns
void WriteIllegalTarget();                   // "Illegal target." in 30 columns, line ended

// ---- Cards ---------------------------------------------------------------------------------
// The card of player p carrying display number n (a stored target); 0 when none does.
int FindTargetOf(int p, int n);

// True when card c of p is a creature in play (c = 0 never is).
bool CreatureInPlay(int p, int c);

// Runs the state check on card c of p, with its display number; does nothing for c = 0.
void CheckTarget(int p, int c);

// Source card c of p goes to the Graveyard.
void SourceToGraveyard(int p, int c);

// Adds delta to p's life, kept inside the 16-bit range.
void ChangeLife(int p, int delta);

// Adds dp to a creature's current power and its bonus, dt to its current toughness and bonus.
void AddPowerAndToughness(int p, int c, int dp, int dt);

// The two sides in the order the all-player forms walk them: the caster, then the opponent.
struct PlayerOrder {
  int side[2];
  const int* begin() const { return side; }
  const int* end() const { return side + 2; }
};
inline PlayerOrder BothSides(int caster) {
  return {{caster, Opponent(caster)}};
}
