// Damage and life: the damage spell's four forms, gain life, the life drain, and the damage,
// gain-life and lose-life skills of creatures.
#include <cstdlib>

#include "core/console.h"
#include "core/game_state.h"
#include "stack/effect_text.h"
#include "stack/effects.h"

namespace {

constexpr int kDecimalBase = 10;  // a skill's amount is the last decimal digit of its code

// The caster's name and the source's number, with which most lines start.
void WriteCasterAndSource(int caster, int source) {
  WriteNameAndNumber(caster, players[caster].stats[source].number);
}

// "<p> to <life>": a player and the life total the effect left him at.
void WriteNameToLife(int p) {
  WritePlayerName(p);
  ConWrite(" to ");
  ConWriteInt(players[p].life);
}

// A skill's amount: the last decimal digit of its tap ability code (-43 gives 3).
int SkillAmount(int caster, int source) {
  return std::abs(static_cast<int>(players[caster].stats[source].tapAbilityCode)) % kDecimalBase;
}

// Both the caster and the opponent lose |amount|, then every creature of the caster and then of
// the opponent loses as much toughness, each one checked right after its line.
void DamageEveryone(int caster, int source, int amount) {
  int opponent = Opponent(caster);
  int loss = std::abs(amount);
  int sourceNumber = players[caster].stats[source].number;
  SourceToGraveyard(caster, source);
  ChangeLife(caster, amount);
  WriteCasterAndSource(caster, source);
  ConWrite(" deal ");
  ConWriteInt(loss);
  ConWrite(" damages ");
  WriteNameToLife(caster);
  ConLineEnd();
  ChangeLife(opponent, amount);
  ConWrite(" and ");
  WriteCasterAndSource(caster, source);
  ConWrite(" deal ");
  ConWriteInt(loss);
  ConWrite(" damages ");
  WriteNameToLife(opponent);
  ConLineEnd();
  for (int owner : BothSides(caster)) {
    ForEachCardByNumber(owner == 0, owner, [&](int n, int c) {
      if (CreatureInPlay(owner, c)) {
        CardStats& s = players[owner].stats[c];
        s.curToughness = AddClamped(s.curToughness, amount);
        ConWrite(" and ");
        WriteNameAndNumber(caster, sourceNumber);
        ConWrite(" deal ");
        ConWriteInt(loss);
        ConWrite(" damages to ");
        WriteNameAndNumber(owner, n);
        ConWrite("_");
        ConWriteInt(s.curToughness);
        ConWrite(".");
        ConLineEnd();
      }
      CheckCreatureState(static_cast<int16_t>(n), c, owner);
    });
  }
}

// The opponent's creature the source aims at, and the number to show for it: the card's own
// number, or the stored one when no card carries it.
struct Aim {
  int card;
  int number;
};
Aim AimAtOpponent(int caster, int source) {
  int opponent = Opponent(caster);
  int stored = players[caster].stats[source].target;
  int c = FindTargetOf(opponent, stored);
  return {c, c != 0 ? players[opponent].stats[c].number : stored};
}

}  // namespace

void DamageSpell(int caster, int source) {
  int opponent = Opponent(caster);
  int a1 = players[caster].stats[source].power;
  int a2 = players[caster].stats[source].toughness;
  if (a1 > 0 && a2 > 0) {
    // One line: the player's loss, then the creature's damage or the miss, joined directly.
    Aim aim = AimAtOpponent(caster, source);
    SourceToGraveyard(caster, source);
    ChangeLife(opponent, -a1);
    WriteCasterAndSource(caster, source);
    ConWrite(" deal ");
    ConWriteInt(a1);
    ConWrite(" damages ");
    WriteNameToLife(opponent);
    if (CreatureInPlay(opponent, aim.card)) {
      CardStats& s = players[opponent].stats[aim.card];
      s.curToughness = AddClamped(s.curToughness, -a2);
      ConWrite("and deal ");
      ConWriteInt(a2);
      ConWrite(" damages to ");
      WriteNameAndNumber(opponent, aim.number);
      ConWrite("_");
      ConWriteInt(s.curToughness);
    } else {
      ConWrite("and Illegal target ");
      WriteNameAndNumber(opponent, aim.number);
    }
    ConWrite(".");
    ConLineEnd();
    CheckTarget(opponent, aim.card);
  } else if (a2 > 0) {
    // The creature alone: a miss is only the illegal-target line.
    Aim aim = AimAtOpponent(caster, source);
    if (CreatureInPlay(opponent, aim.card)) {
      CardStats& s = players[opponent].stats[aim.card];
      s.curToughness = AddClamped(s.curToughness, -a2);
      WriteCasterAndSource(caster, source);
      ConWrite(" deal ");
      ConWriteInt(a2);
      ConWrite(" damages to ");
      WriteNameAndNumber(opponent, aim.number);
      ConWrite("_");
      ConWriteInt(s.curToughness);
      ConWrite(".");
      ConLineEnd();
    } else {
      WriteIllegalTarget();
    }
    SourceToGraveyard(caster, source);
    CheckTarget(opponent, aim.card);
  } else if (a1 > 0) {
    // The opponent alone.
    SourceToGraveyard(caster, source);
    ChangeLife(opponent, -a1);
    WriteCasterAndSource(caster, source);
    ConWrite(" deal ");
    ConWriteInt(a1);
    ConWrite(" damages ");
    WriteNameToLife(opponent);
    ConLineEnd();
  } else if (a1 < 0 && a2 == 0) {
    DamageEveryone(caster, source, a1);
  }
  // Any other amounts do nothing, and the source waits in the Stack zone.
}

// "<caster> <source> got <amount> life points to <caster's life>", no line end.
static void WriteCasterGot(int caster, int source, int amount) {
  WriteCasterAndSource(caster, source);
  ConWrite(" got ");
  ConWriteInt(amount);
  ConWrite(" life points to ");
  ConWriteInt(players[caster].life);
}

// A positive first amount is the life the caster gains; anything else waits on the stack.
void GainLifeSpell(int caster, int source) {
  int a1 = players[caster].stats[source].power;
  if (a1 <= 0) return;
  ChangeLife(caster, a1);
  WriteCasterGot(caster, source, a1);
  ConLineEnd();
  SourceToGraveyard(caster, source);
}

void LoseLifeSpell(int caster, int source) {
  int opponent = Opponent(caster);
  int a1 = players[caster].stats[source].power;
  if (a1 <= 0) return;
  // The opponent loses first, then the caster gains; the line has no full stop.
  ChangeLife(opponent, -a1);
  ChangeLife(caster, a1);
  WriteCasterGot(caster, source, a1);
  ConWrite(" and ");
  WritePlayerName(opponent);
  ConWrite(" lose ");
  ConWriteInt(a1);
  ConWrite(" life points to ");
  ConWriteInt(players[opponent].life);
  ConLineEnd();
  SourceToGraveyard(caster, source);
}

// The skills make no amount test: an amount of 0 still writes its line.
void DamageSkill(int caster, int source) {
  int opponent = Opponent(caster);
  int amount = SkillAmount(caster, source);
  ChangeLife(opponent, -amount);
  WriteCasterAndSource(caster, source);
  ConWrite(" deal ");
  ConWriteInt(amount);
  ConWrite(" damages to ");
  WriteNameToLife(opponent);
  ConLineEnd();
}

void GainLifeSkill(int caster, int source) {
  int amount = SkillAmount(caster, source);
  ChangeLife(caster, amount);
  WriteCasterAndSource(caster, source);
  ConWrite(" gain life ");
  ConWriteInt(amount);
  ConWrite(" life to ");
  WriteNameToLife(caster);
  ConLineEnd();
}

void LoseLifeSkill(int caster, int source) {
  int opponent = Opponent(caster);
  int amount = SkillAmount(caster, source);
  ChangeLife(opponent, -amount);
  WriteCasterAndSource(caster, source);
  ConWrite(" use loselife ");  // the game's own wording
  ConWriteInt(amount);
  ConWrite(" life to ");
  WriteNameToLife(opponent);
  ConLineEnd();
}
