// Power changes for the rest of the turn, prevention and regeneration shields: the power
// spell's four forms, prevent, regenerate, and the power skill of green and black creatures.
#include "core/card_codes.h"
#include "core/console.h"
#include "core/game_state.h"
#include "stack/effect_text.h"
#include "stack/effects.h"

namespace {

// " to <curPower>/<curToughness>." and the line end.
void WriteNewValues(int p, int c) {
  ConWrite(" to ");
  ConWriteInt(players[p].stats[c].curPower);
  ConWrite("/");
  ConWriteInt(players[p].stats[c].curToughness);
  ConWrite(".");
  ConLineEnd();
}

// "<p><number> got <sign><dp>/<sign><dt> to ..."; a boost shows '+' before each amount, a
// weakening shows the amounts with their own signs.
void WriteChange(int p, int c, const char* sign, int dp, int dt) {
  WriteNameAndNumber(p, players[p].stats[c].number);
  ConWrite(" got ");
  ConWrite(sign);
  ConWriteInt(dp);
  ConWrite("/");
  ConWrite(sign);
  ConWriteInt(dt);
  WriteNewValues(p, c);
}

// A weakened creature fights with no less than 0 power; its toughness is left to the check.
void FloorPower(int p, int c) {
  if (players[p].stats[c].curPower < 0) players[p].stats[c].curPower = 0;
}

}  // namespace

void PowerSpell(int caster, int source) {
  int opponent = Opponent(caster);
  const CardStats& src = players[caster].stats[source];
  int a1 = src.power;
  int a2 = src.toughness;
  int stored = src.target;
  if (a1 >= 1 && a1 < kAllCreatures) {
    int c = FindTargetOf(caster, stored);
    if (CreatureInPlay(caster, c)) {
      AddPowerAndToughness(caster, c, a1, a2);
      WriteChange(caster, c, "+", a1, a2);
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
  } else if (a1 <= -1 && a1 > -kAllCreatures) {
    int c = FindTargetOf(opponent, stored);
    if (CreatureInPlay(opponent, c)) {
      AddPowerAndToughness(opponent, c, a1, a2);
      FloorPower(opponent, c);
      WriteChange(opponent, c, "", a1, a2);
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
    CheckTarget(opponent, c);
  } else if (a1 > kAllCreatures) {
    int boost = a1 % kAllCreatures;
    SourceToGraveyard(caster, source);
    ForEachCardByNumber(caster == 0, caster, [&](int, int c) {
      if (!CreatureInPlay(caster, c)) return;
      AddPowerAndToughness(caster, c, boost, boost);
      WriteChange(caster, c, "+", boost, boost);
    });
  } else if (a1 < -kAllCreatures) {
    // The remainder keeps the sign of the amount: -105 weakens by 5.
    int weaken = a1 % kAllCreatures;
    SourceToGraveyard(caster, source);
    for (int owner : BothSides(caster)) {
      ForEachCardByNumber(owner == 0, owner, [&](int n, int c) {
        if (CreatureInPlay(owner, c)) {
          AddPowerAndToughness(owner, c, weaken, weaken);
          FloorPower(owner, c);
          WriteChange(owner, c, "", weaken, weaken);
        }
        CheckCreatureState(static_cast<int16_t>(n), c, owner);
      });
    }
  }
  // 0, 100 and -100 do nothing, and the source waits in the Stack zone.
}

void PreventSpell(int caster, int source) {
  const CardStats& src = players[caster].stats[source];
  int a1 = src.power;
  int a2 = src.toughness;
  if (a2 <= 0) return;
  int c = FindTargetOf(caster, src.target);
  if (CreatureInPlay(caster, c)) {
    // Only the current toughness grows, so a regeneration does not keep it; the line shows
    // both amounts of the spell all the same.
    CardStats& s = players[caster].stats[c];
    s.curToughness = AddClamped(s.curToughness, a2);
    WriteChange(caster, c, "+", a1, a2);
  } else {
    WriteIllegalTarget();
  }
  SourceToGraveyard(caster, source);
}

void RegenerateSpell(int caster, int source) {
  int c = FindTargetOf(caster, players[caster].stats[source].target);
  if (CreatureInPlay(caster, c)) {
    SetAttribute(caster, c, ATTR_SHIELD);  // a second shield is the same one shield
    WriteNameAndNumber(caster, players[caster].stats[c].number);
    ConWrite(" has regerate shield.");  // the game's own wording
    ConLineEnd();
  } else {
    WriteIllegalTarget();
  }
  SourceToGraveyard(caster, source);
}

void PowerSkill(int caster, int source) {
  int opponent = Opponent(caster);
  const CardStats& src = players[caster].stats[source];
  int amount = src.tapAbilityCode;
  if (amount <= 0) return;
  const int8_t* cost = players[caster].costs[source].mana;
  if (cost[MANA_GREEN] > 0) {
    // Green strengthens one of the caster's own creatures.
    int c = FindTargetOf(caster, src.skillTarget);
    if (CreatureInPlay(caster, c)) {
      AddPowerAndToughness(caster, c, amount, amount);
      WriteChange(caster, c, "+", amount, amount);
    } else {
      WriteIllegalTarget();
    }
  } else if (cost[MANA_BLACK] > 0) {
    // Black weakens one of the opponent's; the line shows the amount after a '-'.
    int c = FindTargetOf(opponent, src.skillTarget);
    if (CreatureInPlay(opponent, c)) {
      AddPowerAndToughness(opponent, c, -amount, -amount);
      FloorPower(opponent, c);
      WriteChange(opponent, c, "-", amount, amount);
    } else {
      WriteIllegalTarget();
    }
    CheckTarget(opponent, c);
    // A victim gone to the Graveyard keeps no link to the card it aimed at.
    if (c != 0 && players[opponent].zone[c] == ZONE_GRAVEYARD &&
        players[opponent].stats[c].combatDamage == 0) {
      players[opponent].stats[c].target = 0;
    }
  }
}
