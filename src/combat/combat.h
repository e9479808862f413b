// Combat: declaring attackers and blockers, and combat damage.
#pragma once

// Menu key 8: the active player moves creatures from Play to Attack.
void DeclareAttackers(bool isPlayer0, int p);

// Menu key 9: p, the defender, blocks attackers of the other player.
void DeclareBlockers(bool isPlayer0, int p);

// DECLARE BLOCK: records the damage each attacker and blocker is about to deal.
void SnapshotCombatDamage(bool isPlayer0, int p);

// CLEAR ATTACK (or the menu's C key): deals the recorded combat damage.
void ResolveCombatDamage(bool isPlayer0, int p);
