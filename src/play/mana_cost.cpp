// Paying mana costs: each colour from its own kind, then the generic amount spread over the
// kinds, one mana of each kind per pass, colourless first.
#include "core/console.h"
#include "core/game_state.h"
#include "core/writers.h"
#include "play/mana.h"
#include "rules/rules.h"

void PayCost(const int8_t cost[6], int8_t pool[6]) {
  if (!CanPayCost(cost, pool)) {
    ConWrite(" Mana cost ");
    WriteManaCost(cost);
    ConWrite(" more than ");
    WriteManaCost(pool);
    ConWrite(".");
    ConLineEnd();
    return;
  }
  int owed[kManaKinds];
  for (int k = 0; k < kManaKinds; ++k) owed[k] = cost[k];
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) {
    while (owed[k] > 0 && pool[k] > 0) {
      --owed[k];
      --pool[k];
    }
  }
  // A pass that takes nothing ends the passes: with a negative coloured amount (a deck file)
  // the test above counts mana that is not there, and the passes would never end.
  bool took;
  do {
    took = false;
    for (int k = MANA_GENERIC; k <= MANA_GREEN; ++k) {
      if (pool[k] > 0 && owed[MANA_GENERIC] > 0) {
        --pool[k];
        --owed[MANA_GENERIC];
        took = true;
      }
    }
    if (owed[MANA_GENERIC] < 0) ConWrite("Mana error", 30);  // a generic amount below 0
  } while (owed[MANA_GENERIC] > 0 && took);
}
