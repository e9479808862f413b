// Seam until the phase work, the shuffle and the deal are built: nothing is drawn or dealt.
#include "core/phases.h"
#include "deck/deck.h"

void BeginningPhase(bool, int) {}
int16_t DrawCard(bool, int) {
  return 0;
}
int16_t ChooseDiscard(bool, int) {
  return 0;
}
void DiscardToHandLimit(bool, int) {}
void EndingPhase(bool, int) {}
void ShuffleLibrary(bool, int, uint8_t) {}
void DealOpeningHand(bool, int p) {
  players[p].life = 1;
}
