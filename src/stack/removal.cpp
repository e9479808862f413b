// Removal, recursion and counters: destroy in its five forms, unsummon, raise dead and counter
// spell. Destroying a creature only drops its toughness to 0; the state check then kills it,
// so a regeneration shield saves a destroyed creature.
#include "core/console.h"
#include "core/game_state.h"
#include "stack/effect_text.h"
#include "stack/effects.h"

namespace {

void ClearPlayStatuses(int p, int c) {
  ClearAttribute(p, c, ATTR_LIFE);
  ClearAttribute(p, c, ATTR_SHIELD);
  ClearAttribute(p, c, ATTR_SICKNESS);
}

// "<caster><source><verb><owner><target>." — the line every card these spells touch gets.
void WriteTouched(int caster, int source, const char* verb, int owner, int c) {
  WriteNameAndNumber(caster, players[caster].stats[source].number);
  ConWrite(verb);
  WriteNameAndNumber(owner, players[owner].stats[c].number);
  ConWrite(".");
  ConLineEnd();
}

bool LandInPlay(int p, int c) {
  return c != 0 && InPlay(players[p].zone[c]) && HasAttribute(p, c, ATTR_LAND);
}

// A destroyed creature keeps its place until the check that follows decides its fate.
void DestroyCreature(int caster, int source, const char* verb, int owner, int c) {
  players[owner].stats[c].curToughness = 0;
  WriteTouched(caster, source, verb, owner, c);
}

void DestroyLand(int caster, int source, int owner, int c) {
  players[owner].zone[c] = ZONE_GRAVEYARD;
  WriteTouched(caster, source, " destroy ", owner, c);
}

void Unsummon(int caster, int source, int owner, int c) {
  // A creature with combat damage still to deal keeps its values for that damage.
  if (players[owner].stats[c].combatDamage == 0) LeavePlayReset(players[owner].stats[c]);
  players[owner].zone[c] = ZONE_HAND;
  ClearPlayStatuses(owner, c);
  WriteTouched(caster, source, " unsummon ", owner, c);
}

void Counter(int caster, int source, int owner, int c) {
  LeavePlayReset(players[owner].stats[c]);
  players[owner].zone[c] = ZONE_GRAVEYARD;
  ClearPlayStatuses(owner, c);
  WriteNameAndNumber(caster, players[caster].stats[source].number);
  ConWrite(" ");
  ConWrite(AttributeNames[ATTR_COUNTER_SPELL]);
  ConWrite(" ");
  WriteNameAndNumber(owner, players[owner].stats[c].number);
  ConWrite(".");
  ConLineEnd();
}

}  // namespace

void DestroySpell(int caster, int source) {
  int opponent = Opponent(caster);
  int a1 = players[caster].stats[source].power;
  int a2 = players[caster].stats[source].toughness;
  int stored = players[caster].stats[source].target;
  if (a1 > 0) {
    // Any permanent: a creature is left to the check, anything else goes at once.
    int c = FindTargetOf(opponent, stored);
    if (CreatureInPlay(opponent, c)) {
      DestroyCreature(caster, source, " destroy ", opponent, c);
    } else if (c != 0 && InPlay(players[opponent].zone[c])) {
      players[opponent].zone[c] = ZONE_GRAVEYARD;
      WriteTouched(caster, source, " destroy ", opponent, c);
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
    if (c != 0 && HasAttribute(opponent, c, ATTR_CREATURE)) CheckTarget(opponent, c);
  } else if (a1 < 0) {
    // One of the opponent's lands.
    int c = FindTargetOf(opponent, stored);
    if (LandInPlay(opponent, c)) {
      DestroyLand(caster, source, opponent, c);
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
  } else if (a2 > 0) {
    // Every creature, the caster's first; only the opponent's lines say "opponent".
    SourceToGraveyard(caster, source);
    for (int owner : BothSides(caster)) {
      const char* verb = owner == caster ? " destroy " : " destroy opponent ";
      ForEachCardByNumber(owner == 0, owner, [&](int n, int c) {
        if (CreatureInPlay(owner, c)) DestroyCreature(caster, source, verb, owner, c);
        CheckCreatureState(static_cast<int16_t>(n), c, owner);
      });
    }
  } else if (a2 < 0) {
    // Every land in play, the caster's first; no creature is touched.
    SourceToGraveyard(caster, source);
    for (int owner : BothSides(caster)) {
      ForEachCardByNumber(owner == 0, owner, [&](int, int c) {
        if (LandInPlay(owner, c)) DestroyLand(caster, source, owner, c);
      });
    }
  } else {
    // No amounts: one of the opponent's creatures.
    int c = FindTargetOf(opponent, stored);
    if (CreatureInPlay(opponent, c)) {
      DestroyCreature(caster, source, " destroy ", opponent, c);
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
    CheckTarget(opponent, c);
  }
}

void UnsummonSpell(int caster, int source) {
  int opponent = Opponent(caster);
  int a1 = players[caster].stats[source].power;
  int a2 = players[caster].stats[source].toughness;
  int stored = players[caster].stats[source].target;
  if (a1 != 0) {
    // One creature, own or enemy as the caster chose; a missed target writes nothing.
    int owner = a1 > 0 ? caster : opponent;
    int c = FindTargetOf(owner, stored);
    if (CreatureInPlay(owner, c)) Unsummon(caster, source, owner, c);
  } else if (a2 < 0) {
    for (int owner : BothSides(caster)) {
      ForEachCardByNumber(owner == 0, owner, [&](int, int c) {
        if (CreatureInPlay(owner, c)) Unsummon(caster, source, owner, c);
      });
    }
  } else {
    WriteIllegalTarget();
  }
  SourceToGraveyard(caster, source);
}

// A dead creature of the caster's own comes back to the hand.
void RaiseDeadSpell(int caster, int source) {
  int c = FindTargetOf(caster, players[caster].stats[source].target);
  if (c != 0 && players[caster].zone[c] == ZONE_GRAVEYARD &&
      HasAttribute(caster, c, ATTR_CREATURE)) {
    // Back in the hand as a fresh card, to be cast again.
    LeavePlayReset(players[caster].stats[c]);
    players[caster].zone[c] = ZONE_HAND;
    ClearPlayStatuses(caster, c);
    ClearAttribute(caster, c, ATTR_DEATH);
    WriteTouched(caster, source, " raise ", caster, c);
  } else {
    WriteIllegalTarget();
  }
  SourceToGraveyard(caster, source);
}

void CounterSpell(int caster, int source) {
  int opponent = Opponent(caster);
  int a1 = players[caster].stats[source].power;
  if (a1 != 0) {
    // The countered card's own stack entry stays, and later finds the card gone.
    int owner = a1 > 0 ? caster : opponent;
    int c = FindTargetOf(owner, players[caster].stats[source].target);
    if (c != 0 && players[owner].zone[c] == ZONE_STACK) Counter(caster, source, owner, c);
  } else {
    WriteIllegalTarget();
  }
  SourceToGraveyard(caster, source);
}
