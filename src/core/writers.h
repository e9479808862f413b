// The game's writers: player colours, the names of attributes, phases and zones, and the small
// writers that print card kinds and mana in their own colours.
#pragma once

#include <cstdint>

// Player 0 writes in light green, player 1 in light blue.
void SetPlayerColour(bool isPlayer0);

const char* AttributeName(int code);  // AttributeNames[code]; "" outside 0..59
const char* PhaseName(int phase);     // AttributeNames[39 + phase]
const char* ZoneName(int zone);       // AttributeNames[51 + zone]

// Text and a line end.
void WriteLine(const char* text);
// Player p's name, then text and a line end.
void WriteNameLine(int p, const char* text);

// Sets text colour c and writes text; the colour stays set.
void WriteColoured(const char* text, int colour);

// The coloured letters of a cost or mana pool (generic first in the array): W, U, B, R, G as
// often as their counts, then the generic amount when above 0. Nothing in black on black.
// The text colour is the same afterwards.
void WriteManaCost(const int8_t cost[6]);

// Name of card type 1..7 or land kind 23..27 in its kind colour; other codes write nothing.
void WriteKindName(int code);

// The letter of mana kind 0..5 (C, W, U, B, R, G: colourless first, as in a cost); C for any
// other kind.
char ManaLetter(int kind);

// Each character of text in its mana letter colour (W, U, B, R, G; anything else light grey).
void WriteManaSymbols(const char* text);
