// Listings of a player's cards in one zone, and the card description shared with the deck
// listing.
#pragma once

// Lists player p's cards in zone, only those with attribute filter unless filter is 0, in
// display-number order; display numbers are looked up with isPlayer0. Pauses for a key before
// every 15th card ("Y" ends the program). Sets listedCount to the cards listed.
void ListZone(bool isPlayer0, int p, int zone, int filter);

// The listings of player p's cards in each zone firstZone..lastZone, one after the other, as
// ListZone with no filter lists each.
void ListZones(bool isPlayer0, int p, int firstZone, int lastZone);

// Player p's hand is hidden from the person at the keyboard (a game against the computer, whose
// hand this is): every listing of it writes each card's line as blanks of one width, whatever
// the card, keeping the header, the footer, the count and the pauses. Off for both at the start.
void SetHandHidden(int p, bool hidden);
bool HandHidden(int p);

// Writes the number of a card p drew, in width columns; blanks of the widest number's width
// instead when p's hand is hidden.
void WriteDrawnNumber(int p, long number, int width = 0);

// The middle part of a card's line: its types, land kinds, creature, artifact and spell parts.
void WriteCardDescription(int p, int c);
