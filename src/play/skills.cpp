// The tap skills of creatures and artifacts in play: mana at once, or an effect that waits on
// the stack, free or paid. The same prompt taps lands for mana.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/zone_listing.h"
#include "play/casting.h"
#include "play/mana.h"
#include "rules/rules.h"
#include "stack/stack.h"

namespace {

// The permanent leaves its zone for the stack, tapped, and remembers where it was.
void PutSkillOnStack(int p, int c) {
  PlayerRecord& r = players[p];
  r.tapped[c] = 1;
  r.previousZone[c] = r.zone[c];
  r.zone[c] = ZONE_STACK;
  PushStack(p == 0 ? 1 : 0, r.stats[c].number);
  r.hasActed = 1;
}

// A power skill aims at the creatures of the side PowerSkillSide names; with none, or a
// refused target, nothing happens.
void UsePowerSkill(bool isPlayer0, int p, int c) {
  int side = PowerSkillSide(p, c);
  if (side < 0) return;
  bool sideFlag = side == p ? isPlayer0 : !isPlayer0;
  for (int zone = ZONE_PLAY; zone <= ZONE_BLOCK; ++zone)
    ListZone(sideFlag, side, zone, ATTR_CREATURE);
  WriteNothingToDo();
  ConWriteStr(players[p].name);
  ConWrite(" power Creature No#");
  Question& q = Ask(QUESTION_SKILL_TARGET, p, isPlayer0);
  q.side = static_cast<int8_t>(side);
  q.sideFlag = sideFlag;
  q.card = static_cast<int16_t>(c);
  int16_t t = ConReadNumber();
  if (!SkillTargetFits(side, ChosenCardOf(sideFlag, side, t))) return;
  PutSkillOnStack(p, c);
  players[p].stats[c].skillTarget = static_cast<int8_t>(t);
}

// A paid skill costs its amount in its kind; one the pool cannot pay does nothing.
void UsePaidSkill(int p, int c, const TapCode& tap) {
  if (!PaidSkillPayable(p, tap)) return;
  int8_t skillCost[kManaKinds];
  PaidSkillCost(tap, skillCost);
  PlayerRecord& r = players[p];
  r.tapped[c] = 1;
  SpendMana(p, tap.amount);
  PayCost(skillCost, r.manaPool);
  PutSkillOnStack(p, c);  // taps again, harmlessly, and moves it
}

// A ready creature or artifact: whatever its skill does, nothing is written.
void UseSkillOf(bool isPlayer0, int p, int c) {
  TapCode tap = TapSkillOf(p, c);
  switch (tap.skill) {
    case TAP_NOTHING:
      return;
    case TAP_MANA:
      players[p].tapped[c] = 1;
      AddManaOf(p, c, tap.amount);  // the kinds the card carries, not the tens digit
      return;
    case TAP_FREE:
      if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) {
        PutSkillOnStack(p, c);
      } else if (HasAttribute(p, c, ATTR_POWER)) {
        UsePowerSkill(isPlayer0, p, c);
      }
      return;
    case TAP_PAID:
      UsePaidSkill(p, c, tap);
      return;
  }
}

}  // namespace

void UseSkill(bool isPlayer0, int p) {
  PlayerRecord& r = players[p];
  if (r.life <= 0) return;
  int16_t n;
  do {
    ListZones(isPlayer0, p, ZONE_PLAY, ZONE_BLOCK);
    WriteNothingToDo();
    WritePoolLine(p);
    ConWriteStr(r.name);
    ConWrite("use skill No#");  // no blank after the name: the game's own prompt
    Ask(QUESTION_USE_SKILL, p, isPlayer0);
    n = ConReadNumber();
    int c = ChosenCardOf(isPlayer0, p, n);
    if (SkillReady(p, c)) {
      UseSkillOf(isPlayer0, p, c);
    } else if (LandTapsAsSkill(p, c)) {
      r.tapped[c] = 1;
      AddManaOf(p, c, 1);
    } else if (n > 0) {
      ConWriteStr(r.name);
      // The game's own wording, missing blanks included.
      ConWrite("Can't play any skill. not have skill, not in play ,tap or sickness.");
      ConLineEnd();
    }
  } while (n != 0);
}
