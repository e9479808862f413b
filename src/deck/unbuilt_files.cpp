// Seam until deck files are built: nothing is saved or loaded.
#include "deck/deck.h"

void SaveDeck() {}
int LoadDeck() { return 0; }
void AutoSaveDecks() {}
bool ReadDeckFile(const char*, PlayerRecord&, char* reason, int capacity) {
  if (capacity > 0) reason[0] = '\0';
  return false;
}
int ListDeckFile(const char*) { return 2; }
