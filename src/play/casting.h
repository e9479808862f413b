// Casting cards from the hand and using the skills of permanents in play.
#pragma once

#include <cstdint>

// Menu key 5: casts creature cards from the hand until the player types 0.
void CastCreature(bool isPlayer0, int p);

// Menu key 6: casts artifacts, sorceries and instants (with their targets) until 0.
void CastSpell(bool isPlayer0, int p);

// Menu key 7: uses the tap skills of creatures and artifacts in play, and taps lands, until 0.
void UseSkill(bool isPlayer0, int p);

// Shared by the casts of creatures and artifacts.
// True in the acting player's own main phase with no card of either player on the stack.
bool CastableAtSorcerySpeed(bool isPlayer0);
// Moves player p's card c from the hand to the stack as a creature or artifact: tapped as
// given, paid, with summoning sickness unless it has haste. The entry names the card that
// moved, by its owner and its own number.
void CastPermanent(int p, int c, uint8_t tapped);

// How a sorcery or instant, card c of player p, would be cast now: whether a row fits its
// numbers, and the sides it offers its target from, in the order they are offered (none, one
// or two). Zones are TargetZoneBits. Changes nothing.
struct SpellOffer {
  int8_t side;  // the player whose cards are offered
  int8_t filter;
  uint8_t zones;
};
struct SpellCasting {
  bool fits;
  int offers;
  SpellOffer offer[2];
};
SpellCasting DescribeSpellCasting(int p, int c);
