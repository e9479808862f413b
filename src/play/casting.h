// Casting cards from the hand and using the skills of permanents in play.
#pragma once

// Menu key 5: casts creature cards from the hand until the player types 0.
void CastCreature(bool isPlayer0, int p);

// Menu key 6: casts artifacts, sorceries and instants (with their targets) until 0.
void CastSpell(bool isPlayer0, int p);

// Menu key 7: uses the tap skills of creatures and artifacts in play, and taps lands, until 0.
void UseSkill(bool isPlayer0, int p);
