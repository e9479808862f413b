// What card generation and the spell recipes share during one generation run: the run's
// colours and its three round-robin counters.
#pragma once

#include "deck/deck.h"

// One generation run. Each counter walks the colour list round-robin on its own.
struct GenerationRun {
  DeckColours colours;  // as the player gave them, repeats included
  int landCounter;      // lands
  int creatureCounter;  // creatures and coloured mana artifacts
  int spellCounter;     // sorceries and instants
};

// The colour at position counter mod count of the run's colours; advances that counter.
inline int NextColour(const GenerationRun& run, int& counter) {
  int colour = run.colours.code[counter % run.colours.count];
  ++counter;
  return colour;
}

// Gives sorcery or instant c of player p (type attribute and zone already set) the effect,
// numbers and cost of a recipe drawn for the next colour of the spell counter.
void ApplySpellRecipe(GenerationRun& run, int p, int c);
