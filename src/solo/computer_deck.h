// How a computer player makes its deck: the kept plan (headless games, so that their figures
// stay comparable), a plan drawn anew each game (in front of a person), or a deck file.
#pragma once

#include <cstdint>

#include "core/random.h"

enum ComputerDeckMode : uint8_t {
  COMPUTER_DECK_KEPT,    // the kept plan in two colours
  COMPUTER_DECK_VARIED,  // a sensible plan of 25 or 60 cards in one to three colours
  COMPUTER_DECK_FILE,    // the deck file given
};

// Colours a drawn plan plays at most.
constexpr int kMostPlanColours = 3;

// A plan as the plan dialogue takes it: the deck size, then the counts of the asked types in
// asking order (land, creature, artifact, sorcery, instant), then the colours.
constexpr int kAskedCounts = 5;
struct DrawnPlan {
  int8_t size;
  int8_t counts[kAskedCounts];
  int8_t colourCount;
  int8_t colours[kMostPlanColours];
};

// A plan of 25 or 60 cards: about 40% lands, a quarter to a third creatures, a few artifacts,
// the rest sorceries and instants; one to three different colours. The counts fill the deck
// and each lies within what the dialogue accepts.
DrawnPlan DrawPlan(RandomStream& draws);

// The way the computer players of this game make their decks; path names the deck file of
// COMPUTER_DECK_FILE (it must outlive the game).
void SetComputerDeck(ComputerDeckMode mode, const char* path);
ComputerDeckMode ComputerDeck();
const char* ComputerDeckPath();
