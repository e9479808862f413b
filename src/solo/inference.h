// What the computer infers of the opponent's hidden hand from what he was seen to do at the end
// of his last turn: a player who played no land holds none, and one who left mana open without
// casting holds no permanent that mana pays for. The notes are of public things only (a land
// played, the sources left untapped, the library's size); each card's weight follows from its
// own listing, so they say the same however the hidden cards actually lie.
#pragma once

#include <cstdint>

// In the game (never in a continuation), as each turn starts: notes what the player whose turn
// just ended showed. The first turn of a game forgets the notes of the game before.
void ObserveTurnEnd();

// Halvings of the likelihood of a hand that holds card c of p, by what p was seen to do: 0 for
// a card that explains nothing. Meaningful only while InferenceHolds(p).
int HeldCardHalvings(int p, int c);

// Whether the notes of p's last turn still tell of his hand now: he has drawn nothing since
// (his library holds as many cards) and some card of his weighs less than another.
bool InferenceHolds(int p);
