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
// Moves player p's card c from the hand to the stack as a creature or artifact: tapped as
// given, paid, with summoning sickness unless it has haste. The entry names the card that
// moved, by its owner and its own number.
void CastPermanent(int p, int c, uint8_t tapped);
