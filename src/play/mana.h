// Lands and the mana pool, and paying mana costs.
#pragma once

#include <cstdint>

// Menu key 3: one attempt to put a land from the hand into play.
void PlayLand(bool isPlayer0, int p);

// Menu key 4: taps lands in play for mana until the player types 0.
void TapLands(bool isPlayer0, int p);

// The pool line written before casting and tapping prompts: "[", name, " Mana]=", the total
// in 20 columns, one space, the coloured pool; the colour before the line is set again.
void WritePoolLine(int p);

// Adds amount mana of each kind card c of player p carries (its attributes 22..27) to p's pool,
// and amount to p's total, as tapping a land or a mana producer does.
void AddManaOf(int p, int c, int amount);

// Lowers p's total by amount (a card's total cost or a skill's amount), kept in 0..32767.
void SpendMana(int p, int amount);

// The card of player p that typed or stored number n names, looked up among the numbers of
// player 0 (isPlayer0) or player 1: its index, or 0 when there is none or the index lies above
// p's deck (the menu's P and E keys can make the two players differ).
int ChosenCardOf(bool isPlayer0, int p, int16_t n);

// The line "0. Nothing to do" every play prompt starts with.
void WriteNothingToDo();

// End of a phase: in the phases that burn mana, both players lose life for the mana left in
// their pools, and the pools empty.
void ApplyManaBurn();

// Takes cost out of pool: the coloured amounts first, then the generic amount one mana of each
// kind per pass, colourless first. A cost the pool cannot pay (CanPayCost) is reported and
// changes nothing.
void PayCost(const int8_t cost[6], int8_t pool[6]);
