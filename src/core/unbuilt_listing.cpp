// Seam until the zone and deck listings are built: they list nothing.
#include "core/game_state.h"
#include "core/zone_listing.h"
#include "deck/deck.h"

void ListZone(bool, int, int, int) { listedCount = 0; }
void WriteCardDescription(int, int) {}
void ListDeck(int, bool) { listedCount = 0; }
