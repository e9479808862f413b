// Seams for combat, not built yet: no attack is ever declared, so there is no combat damage.
#include "combat/combat.h"

void DeclareAttackers(bool, int) {}
void DeclareBlockers(bool, int) {}
void SnapshotCombatDamage(bool, int) {}
void ResolveCombatDamage(bool, int) {}
