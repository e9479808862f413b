// Listings of a player's cards in one zone, and the card description shared with the deck
// listing.
#pragma once

// Lists player p's cards in zone, only those with attribute filter unless filter is 0, in
// display-number order; display numbers are looked up with isPlayer0. Pauses for a key before
// every 15th card ("Y" ends the program). Sets listedCount to the cards listed.
void ListZone(bool isPlayer0, int p, int zone, int filter);

// The middle part of a card's line: its types, land kinds, creature, artifact and spell parts.
void WriteCardDescription(int p, int c);
