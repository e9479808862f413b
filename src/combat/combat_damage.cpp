// Combat damage: recorded at DECLARE BLOCK, dealt at CLEAR ATTACK (or on the menu's C key) in
// four ordered steps, first strike before regular damage and blockers before attackers.
//
// Every walk goes by display number, so the order of the lines is the order of the numbers.
// A card takes part while it has recorded damage left, even when it has left combat since the
// snapshot. A link that names no card of the other player deals nothing and writes nothing.
#include <cstdint>

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "stack/stack.h"

namespace {

constexpr int kHeaderIndent = 20;  // columns before each step's header
constexpr int kTrampleLifeWidth = 10;
constexpr int kTotalLifeWidth = 5;
constexpr int kNumberWidth = 3;

// The two sides of one combat: the attacking player and the defender, each with the flag its
// display numbers are looked up with.
struct CombatSides {
  int attacker;
  bool attackerFlag;
  int defender;
  bool defenderFlag;
};

CombatSides SidesOf(bool isPlayer0, int p) {
  return CombatSides{p, isPlayer0, Opponent(p), !isPlayer0};
}

void WriteHeader(const char* text) {
  ConWrite("", kHeaderIndent);
  ConWrite(text);
  ConLineEnd();
}

void WriteNameAndNumber(int p, int number) {
  ConWriteStr(players[p].name);
  ConWriteInt(number, kNumberWidth);
}

// Life moves by whole amounts; it is kept within its 16 bits so that no blow wraps it round.
void AddLife(int p, int delta) {
  int life = players[p].life + delta;
  if (life > INT16_MAX) life = INT16_MAX;
  if (life < INT16_MIN) life = INT16_MIN;
  players[p].life = static_cast<int16_t>(life);
}

bool HasFirstStrike(int p, int c) {
  return HasAttribute(p, c, ATTR_FIRST_STRIKE);
}

// The hit of attacker x on blocker y: y absorbs as much as its toughness at this moment (a
// blocker already at or below 0 adds that much to the damage left). In the first-strike step a
// blocker brought to 0 without first strike of its own loses its chance to strike back.
void Hit(const CombatSides& s, int x, int y, bool firstStrikeStep) {
  CardStats& attacker = players[s.attacker].stats[x];
  CardStats& blocker = players[s.defender].stats[y];
  int tough = blocker.curToughness;
  int dmg = attacker.combatDamage;
  blocker.curToughness = AddClamped(blocker.curToughness, -dmg);
  attacker.combatDamage = AddClamped(attacker.combatDamage, -tough);
  if (firstStrikeStep && blocker.curToughness <= 0 && !HasFirstStrike(s.defender, y))
    blocker.combatDamage = 0;
  if (attacker.combatDamage < 0) attacker.combatDamage = 0;
}

// "A do 2 [first strike ]damage to D  5 = -1.": attacker number i after hitting blocker j.
void WriteHitLine(const CombatSides& s, int i, int x, int j, int y, const char* kind) {
  WriteNameAndNumber(s.attacker, i);
  ConWrite(" do ");
  ConWriteInt(players[s.attacker].stats[x].combatDamage);
  ConWrite(kind);
  WriteNameAndNumber(s.defender, j);
  ConWrite(" = ");
  ConWriteInt(players[s.defender].stats[y].curToughness);
  ConWrite(".");
  ConLineEnd();
}

// Attacker x (number i) deals its damage to its first blocker, then to every other creature of
// the defender blocking it, in increasing number. A first blocker that names no card is passed
// over; the other blockers are still hit.
void HitBlockers(const CombatSides& s, int i, int x, bool firstStrikeStep) {
  const char* kind = firstStrikeStep ? " first strike damage to " : " damage to ";
  int first = players[s.attacker].stats[x].target;
  int y = FindChosenCard(s.defenderFlag, static_cast<int16_t>(first));
  if (y != 0) {
    Hit(s, x, y, firstStrikeStep);
    WriteHitLine(s, i, x, first, y, kind);
  }
  ForEachCardByNumber(s.defenderFlag, s.defender, [&](int j, int other) {
    if (j == first || !HasAttribute(s.defender, other, ATTR_CREATURE)) return;
    if (players[s.defender].stats[other].target != i) return;
    Hit(s, x, other, firstStrikeStep);
    WriteHitLine(s, i, x, j, other, kind);
  });
}

// The defender's creatures with damage left (only first strikers in the first step) strike the
// attacker each one blocks. A blocker's own damage is not used up: a first striker strikes
// again in the regular step.
void DefenceStep(const CombatSides& s, bool firstStrikeStep) {
  const char* kind = firstStrikeStep ? " first strike damage to " : " damage to ";
  ForEachCardByNumber(s.defenderFlag, s.defender, [&](int i, int y) {
    const CardStats& blocker = players[s.defender].stats[y];
    if (blocker.combatDamage <= 0) return;
    if (firstStrikeStep && !HasFirstStrike(s.defender, y)) return;
    int x = FindChosenCard(s.attackerFlag, blocker.target);
    if (x == 0) return;
    CardStats& attacker = players[s.attacker].stats[x];
    attacker.curToughness = AddClamped(attacker.curToughness, -blocker.combatDamage);
    // An attacker brought down by a first strike dies before it can strike.
    if (firstStrikeStep && attacker.curToughness <= 0 && !HasFirstStrike(s.attacker, x))
      attacker.combatDamage = 0;
    WriteNameAndNumber(s.defender, i);
    ConWrite(" do ");
    ConWriteInt(blocker.combatDamage);
    ConWrite(kind);
    WriteNameAndNumber(s.attacker, blocker.target);
    ConWrite(" = ");
    ConWriteInt(attacker.curToughness);
    ConWrite(".");
    ConLineEnd();
  });
}

void FirstStrikeAttackStep(const CombatSides& s) {
  ForEachCardByNumber(s.attackerFlag, s.attacker, [&](int i, int x) {
    const CardStats& attacker = players[s.attacker].stats[x];
    if (attacker.combatDamage > 0 && HasFirstStrike(s.attacker, x) && attacker.target > 0)
      HitBlockers(s, i, x, true);
  });
}

// Regular attacker damage. A blocked attacker hits its blockers and tramples over with what is
// left; an unblocked one hits the defender. Both add to total, the blow the defender takes.
void AttackStep(const CombatSides& s, int& total) {
  ForEachCardByNumber(s.attackerFlag, s.attacker, [&](int i, int x) {
    CardStats& attacker = players[s.attacker].stats[x];
    if (attacker.combatDamage <= 0) return;
    if (attacker.target > 0) {
      HitBlockers(s, i, x, false);
      if (!HasAttribute(s.attacker, x, ATTR_TRAMPLE) || attacker.combatDamage <= 0) return;
      total += attacker.combatDamage;
      // The life shown is the defender's before this combat's blow.
      WriteNameAndNumber(s.attacker, i);
      ConWrite(" trample ");
      ConWriteInt(attacker.combatDamage);
      ConWrite(" damage to ");
      ConWriteStr(players[s.defender].name);
      ConWriteInt(players[s.defender].life, kTrampleLifeWidth);
      ConLineEnd();
    } else if (attacker.target == 0) {
      total += attacker.combatDamage;
      WriteNameAndNumber(s.attacker, i);
      ConWrite(" do ");
      ConWriteInt(attacker.combatDamage);
      ConWrite(" damage to ");
      ConWriteStr(players[s.defender].name);
      ConLineEnd();
    }
  });
}

// After the blows, each card of owner in turn: gain life for a creature still in combat (its
// power with this turn's bonus, whatever it dealt), the state check, then out of combat. A
// creature's links and damage go in every zone, so one that left for the hand or the stack
// cannot deal this combat's damage again later; other cards are cleared in zones Play to
// Graveyard only, so spells waiting on the stack keep their targets.
void LeaveCombat(int owner, bool flag, int combatZone, bool blockerSide) {
  PlayerRecord& record = players[owner];
  ForEachCardByNumber(flag, owner, [&](int i, int c) {
    CardStats& stats = record.stats[c];
    bool linked = !blockerSide || stats.target > 0;
    if (HasAttribute(owner, c, ATTR_GAIN_LIFE) && record.zone[c] == combatZone && linked &&
        record.life > 0) {
      int amount = stats.power + stats.powerBonus;
      AddLife(owner, amount);
      WriteNameAndNumber(owner, i);
      ConWrite(". gain life ");
      ConWriteInt(amount);
      ConWrite(" damage to ");
      ConWriteInt(record.life);
      ConWrite(".");
      ConLineEnd();
    }
    CheckCreatureState(static_cast<int16_t>(i), c, owner);
    if (record.zone[c] == combatZone) record.zone[c] = ZONE_PLAY;
    bool creature = HasAttribute(owner, c, ATTR_CREATURE);
    if (creature || (record.zone[c] >= ZONE_PLAY && record.zone[c] <= ZONE_GRAVEYARD)) {
      stats.target = 0;
      stats.combatDamage = 0;
    }
    // A combatant whose skill is still on the stack comes back to Play, not into a combat
    // that is over.
    if (record.zone[c] == ZONE_STACK && creature &&
        (record.previousZone[c] == ZONE_ATTACK || record.previousZone[c] == ZONE_BLOCK))
      record.previousZone[c] = ZONE_PLAY;
  });
}

}  // namespace

void SnapshotCombatDamage(bool isPlayer0, int p) {
  CombatSides s = SidesOf(isPlayer0, p);
  ConLineEnd();
  ConWrite("[Stack DAMAGE]", kHeaderIndent);
  ConLineEnd();
  // From here on power changes no longer change what combat deals.
  ForEachCardByNumber(s.attackerFlag, s.attacker, [&](int, int c) {
    CardStats& stats = players[s.attacker].stats[c];
    if (players[s.attacker].zone[c] == ZONE_ATTACK) stats.combatDamage = stats.curPower;
  });
  ForEachCardByNumber(s.defenderFlag, s.defender, [&](int, int c) {
    CardStats& stats = players[s.defender].stats[c];
    if (players[s.defender].zone[c] == ZONE_BLOCK) stats.combatDamage = stats.curPower;
  });
}

void ResolveCombatDamage(bool isPlayer0, int p) {
  CombatSides s = SidesOf(isPlayer0, p);
  ConLineEnd();
  WriteHeader("[RESOLVE DAMAGE]");
  int total = 0;
  WriteHeader("[First strike Defence DAMAGE]");
  DefenceStep(s, true);
  WriteHeader("[First strike Attack DAMAGE]");
  FirstStrikeAttackStep(s);
  WriteHeader("[Defence DAMAGE]");
  DefenceStep(s, false);
  WriteHeader("[Attack DAMAGE]");
  AttackStep(s, total);

  // The blow is one line, written even when nothing got through.
  AddLife(s.defender, -total);
  ConWriteStr(players[s.attacker].name);
  ConWrite(" attack ");
  ConWriteInt(total);
  ConWrite(" damages to ");
  ConWriteStr(players[s.defender].name);
  ConWriteInt(players[s.defender].life, kTotalLifeWidth);
  ConLineEnd();

  // Every card of the attacker goes through the state check before any of the defender's.
  LeaveCombat(s.attacker, s.attackerFlag, ZONE_ATTACK, false);
  LeaveCombat(s.defender, s.defenderFlag, ZONE_BLOCK, true);
}
