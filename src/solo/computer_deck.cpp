// The decks the computer players make.
#include "solo/computer_deck.h"

#include "core/game_state.h"

namespace {

ComputerDeckMode deckMode = COMPUTER_DECK_KEPT;
const char* deckPath = nullptr;

// A draw from low to high, both included.
int Between(RandomStream& draws, int low, int high) {
  return low + StreamRandom(draws, high - low + 1);
}

}  // namespace

DrawnPlan DrawPlan(RandomStream& draws) {
  DrawnPlan plan{};
  int size = StreamRandom(draws, 2) == 0 ? kSmallDeckSize : 60;
  // Lands near the dialogue's own suggestion of 40%, a card or two either way.
  int suggested = (size * 4 + 5) / 10;
  int spread = size == kSmallDeckSize ? 1 : 2;
  int lands = Between(draws, suggested - spread, suggested + spread);
  int creatures = Between(draws, size / 5, size / 3);
  int artifacts = Between(draws, size / 20, size / 8);
  int rest = size - lands - creatures - artifacts;
  int sorceries = Between(draws, rest / 3, rest - rest / 3);
  plan.size = static_cast<int8_t>(size);
  plan.counts[0] = static_cast<int8_t>(lands);
  plan.counts[1] = static_cast<int8_t>(creatures);
  plan.counts[2] = static_cast<int8_t>(artifacts);
  plan.counts[3] = static_cast<int8_t>(sorceries);
  plan.counts[4] = static_cast<int8_t>(rest - sorceries);
  // Two colours most often, one or three a quarter of the time each; never one twice.
  int kind = StreamRandom(draws, 4);
  plan.colourCount = static_cast<int8_t>(kind == 0 ? 1 : kind == 3 ? 3 : 2);
  bool taken[COLOUR_GREEN + 1] = {};
  for (int k = 0; k < plan.colourCount; ++k) {
    int pick = StreamRandom(draws, COLOUR_GREEN - k);  // among the colours not yet taken
    int colour = COLOUR_WHITE;
    for (;; ++colour) {
      if (taken[colour]) continue;
      if (pick-- == 0) break;
    }
    taken[colour] = true;
    plan.colours[k] = static_cast<int8_t>(colour);
  }
  return plan;
}

void SetComputerDeck(ComputerDeckMode mode, const char* path) {
  deckMode = mode;
  deckPath = mode == COMPUTER_DECK_FILE ? path : nullptr;
}

ComputerDeckMode ComputerDeck() {
  return deckMode;
}

const char* ComputerDeckPath() {
  return deckPath;
}
