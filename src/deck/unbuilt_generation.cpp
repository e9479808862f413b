// Seam until deck generation is built: no cards are made.
#include "deck/deck.h"

bool AskDeckPlan(DeckPlan&) { return false; }
DeckColours AskDeckColours() { return DeckColours{1, {COLOUR_WHITE, 0, 0, 0, 0}}; }
bool CheckDeckPlan(DeckPlan&) { return true; }
void GenerateDeck(int) {}
