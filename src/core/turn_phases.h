// The work of the turn phases that is not the action menu: the BEGINNING reset, drawing,
// discarding and the ENDING reset.
#pragma once

#include <cstdint>

// BEGINNING: the active player's per-turn flags are cleared and his permanents untap and lose
// their bonuses and SICKNESS; the opponent's flags forbid a land and an attack this turn.
void BeginningPhase(bool isPlayer0, int p);

// Moves p's top library card (lowest display number in the Library) to the hand and returns
// its card index. An empty library is reported and returns the card the last number tried
// found (0 when it found none); it costs the owner of a deck of more than 35 cards the game.
int16_t DrawCard(bool isPlayer0, int p);

// p chooses a hand card to discard; returns the last number typed.
int16_t ChooseDiscard(bool isPlayer0, int p);

// DISCARD: p discards until at most 7 cards are in the hand.
void DiscardToHandLimit(bool isPlayer0, int p);

// ENDING: both players' permanents lose the turn's bonuses, targets and shields.
void EndingPhase(bool isPlayer0, int p);
