// Seam until the deck listing is built: it lists nothing.
#include "core/game_state.h"
#include "deck/deck.h"

void ListDeck(int, bool) { listedCount = 0; }
