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

// A hand listing is written in full only on the screens that see player p's hidden cards
// (the seats say which); every other screen gets its header, one line of blanks of one width
// for every card in the hand, whatever the card and whatever kind the listing asks for, and
// that count: nothing in it depends on a card that screen may not see. The pauses are the
// full listing's.

// Lists player p's hand as hidden on every screen written to (the opponent's hand at key 2).
void ListHiddenHand(bool isPlayer0, int p);

// Writes the number of a card p drew, in width columns, on the screens that see p's hidden
// cards; blanks of the widest number's width on the others.
void WriteDrawnNumber(int p, long number, int width = 0);

// The middle part of a card's line: its types, land kinds, creature, artifact and spell parts.
void WriteCardDescription(int p, int c);
