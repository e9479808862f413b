// Shared pieces of the effect families.
#include "stack/effect_text.h"

#include "core/console.h"
#include "core/game_state.h"
#include "stack/effects.h"

namespace {
constexpr int kNumberWidth = 3;    // card numbers in every effect message
constexpr int kIllegalWidth = 30;  // "Illegal target." is right-aligned in this field
constexpr int kLifeMin = -32768;
constexpr int kLifeMax = 32767;
}  // namespace

void WritePlayerName(int p) {
  ConWriteStr(players[p].name);
}

void WriteNameAndNumber(int p, int number) {
  ConWriteStr(players[p].name);
  ConWriteInt(number, kNumberWidth);
}

void WriteIllegalTarget() {
  ConWrite("Illegal target.", kIllegalWidth);
  ConLineEnd();
}

int FindTargetOf(int p, int n) {
  // A target of 0 or past the deck names no card, never an unused slot.
  return FindChosenCard(p == 0, static_cast<int16_t>(n));
}

bool CreatureInPlay(int p, int c) {
  return c != 0 && InPlay(players[p].zone[c]) && HasAttribute(p, c, ATTR_CREATURE);
}

void CheckTarget(int p, int c) {
  if (c != 0) CheckCreatureState(players[p].stats[c].number, c, p);
}

void SourceToGraveyard(int p, int c) {
  players[p].zone[c] = ZONE_GRAVEYARD;
}

void ChangeLife(int p, int delta) {
  // Life has no bound in the rules; it only must not wrap round.
  int life = players[p].life + delta;
  if (life > kLifeMax) life = kLifeMax;
  if (life < kLifeMin) life = kLifeMin;
  players[p].life = static_cast<int16_t>(life);
}

void AddPowerAndToughness(int p, int c, int dp, int dt) {
  CardStats& s = players[p].stats[c];
  s.curPower = AddClamped(s.curPower, dp);
  s.powerBonus = AddClamped(s.powerBonus, dp);
  s.curToughness = AddClamped(s.curToughness, dt);
  s.toughnessBonus = AddClamped(s.toughnessBonus, dt);
}
