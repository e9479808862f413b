// The state check: a creature in play whose toughness has fallen to 0 or below dies, unless a
// regeneration shield saves it once.
#include "core/console.h"
#include "core/game_state.h"
#include "stack/effects.h"

namespace {

void Dies(int owner, int c) {
  players[owner].zone[c] = ZONE_GRAVEYARD;
  SetAttribute(owner, c, ATTR_DEATH);
  ClearAttribute(owner, c, ATTR_LIFE);
}

void WriteOwnerLine(int owner, int16_t number, const char* text) {
  ConWriteStr(players[owner].name);
  ConWriteInt(number, 3);
  ConWrite(text);
  ConLineEnd();
}

}  // namespace

void CheckCreatureState(int16_t number, int c, int owner) {
  PlayerRecord& record = players[owner];
  CardStats& stats = record.stats[c];
  bool dying =
      stats.curToughness <= 0 && InPlay(record.zone[c]) && HasAttribute(owner, c, ATTR_CREATURE);
  if (!dying) return;

  if (HasAttribute(owner, c, ATTR_SHIELD)) {
    // One shield saves once: the damage is gone, this turn's bonuses stay, and the creature
    // leaves the attack or the block, tapped.
    ClearAttribute(owner, c, ATTR_SHIELD);
    record.tapped[c] = 1;
    stats.curPower = AddClamped(stats.power, stats.powerBonus);
    stats.curToughness = AddClamped(stats.toughness, stats.toughnessBonus);
    record.zone[c] = ZONE_PLAY;
    // Rebuilt to exactly 0 it survives this check, and dies at its next one.
    if (stats.curToughness >= 0) {
      WriteOwnerLine(owner, number, " regenerate.");
      return;
    }
    Dies(owner, c);
    WriteOwnerLine(owner, number, " death by toughness beblow than 0.");  // the game's wording
  } else {
    Dies(owner, c);
    WriteOwnerLine(owner, number, " death.");
  }
  // A creature that has just died leaves play with nothing of this turn on it, unless it still
  // has combat damage to deal (combat clears that itself afterwards).
  if (stats.combatDamage == 0) LeavePlayReset(stats);
}
