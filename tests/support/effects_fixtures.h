// Small hand-built duels for the effect and state-check tests: Ann (player 0) against Bo
// (player 1), 20 life each, twelve cards each. Display number n sits at card index 13 - n, so
// a mix-up of card index and display number shows in the output.
#pragma once

#include <initializer_list>
#include <string>

#include "core/game_state.h"

constexpr int kDuelDeck = 12;

// Fresh game: both players' twelve cards are lands in the library.
void StartDuel();

// Card index of display number n in a duel.
inline int IndexOf(int n) {
  return kDuelDeck + 1 - n;
}

// Player p's card n becomes a creature in zone with printed and current power/toughness;
// in play it also has LIFE. Returns its index.
int PutCreature(int p, int n, int zone, int power, int toughness,
                std::initializer_list<int> extra = {});

// Player p's card n becomes a land in zone. Returns its index.
int PutLand(int p, int n, int zone);

// Player p's card n becomes a sorcery with effect code in zone Stack, amounts a1 and a2 and the
// stored target number, as a cast leaves it. Returns its index.
int PutSpell(int p, int n, int effect, int a1, int a2, int target);

// Player p's card n becomes a creature in zone whose skill with tapAbilityCode code and the
// stored skill target has been used, its cost holding one mana of colour manaKind (0: none).
int PutSkillCreature(int p, int n, int zone, int effect, int code, int skillTarget, int manaKind);

// The listing of a hand of lands with the given numbers, in the order given.
std::string LandHandListing(std::initializer_list<int> numbers);
