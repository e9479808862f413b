// Combat damage.
#pragma once

// DECLARE BLOCK: records the damage each attacker and blocker is about to deal.
void SnapshotCombatDamage(bool isPlayer0, int p);

// CLEAR ATTACK (or the menu's C key): deals the recorded combat damage.
void ResolveCombatDamage(bool isPlayer0, int p);
