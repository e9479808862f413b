// The tap skills of creatures and artifacts in play: mana at once, or an effect that waits on
// the stack, free or paid. The same prompt taps lands for mana.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/zone_listing.h"
#include "play/casting.h"
#include "play/mana.h"
#include "stack/stack.h"

namespace {

constexpr int kManaSkillAbove = 10;  // codes above produce mana; 1..9 free effects; <= 0 paid
constexpr int kNoSkillCode = 10;

// The permanent leaves its zone for the stack, tapped, and remembers where it was.
void PutSkillOnStack(int p, int c) {
  PlayerRecord& r = players[p];
  r.tapped[c] = 1;
  r.previousZone[c] = r.zone[c];
  r.zone[c] = ZONE_STACK;
  PushStack(p == 0 ? 1 : 0, r.stats[c].number);
  r.hasActed = 1;
}

// A power skill: the card's green cost aims it at its owner's creatures, a black cost at the
// opponent's; with neither, or a refused target, nothing happens.
void UsePowerSkill(bool isPlayer0, int p, int c) {
  const int8_t* cost = players[p].costs[c].mana;
  bool own;
  if (cost[MANA_GREEN] > 0) {
    own = true;
  } else if (cost[MANA_BLACK] > 0) {
    own = false;
  } else {
    return;
  }
  bool sideFlag = own ? isPlayer0 : !isPlayer0;
  int side = own ? p : Opponent(p);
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
  int target = ChosenCardOf(sideFlag, side, t);
  if (target == 0 || !InPlay(players[side].zone[target]) ||
      !HasAttribute(side, target, ATTR_CREATURE))
    return;
  PutSkillOnStack(p, c);
  players[p].stats[c].skillTarget = static_cast<int8_t>(t);
}

// A paid skill costs its amount in its colour (any other colour value is colourless). The
// code is widened first: -128 is colourless, amount 8. Division truncates toward zero and
// the remainder keeps the code's sign, as the encoding wants.
void UsePaidSkill(int p, int c, int code) {
  int colour = code / 10;
  if (colour < 0) colour = -colour;
  int amount = code % 10;
  if (amount < 0) amount = -amount;
  int8_t skillCost[kManaKinds] = {};
  int kind = (colour >= COLOUR_WHITE && colour <= COLOUR_GREEN) ? colour : MANA_GENERIC;
  skillCost[kind] = static_cast<int8_t>(amount);
  PlayerRecord& r = players[p];
  if (amount > r.manaTotal || !CanPayCost(skillCost, r.manaPool)) return;
  r.tapped[c] = 1;
  SpendMana(p, amount);
  PayCost(skillCost, r.manaPool);
  PutSkillOnStack(p, c);  // taps again, harmlessly, and moves it
}

// A usable creature or artifact: whatever its skill does, nothing is written.
void UseSkillOf(bool isPlayer0, int p, int c) {
  const CardStats& s = players[p].stats[c];
  if (s.hasTapAbility <= 0 || s.tapAbilityCode == kNoSkillCode) return;
  int code = s.tapAbilityCode;
  if (code > kManaSkillAbove) {
    players[p].tapped[c] = 1;
    AddManaOf(p, c, code % 10);  // the tens digit does not matter here
  } else if (code >= 1) {
    if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) {
      PutSkillOnStack(p, c);
    } else if (HasAttribute(p, c, ATTR_POWER)) {
      UsePowerSkill(isPlayer0, p, c);
    }
  } else {
    UsePaidSkill(p, c, code);
  }
}

}  // namespace

void UseSkill(bool isPlayer0, int p) {
  PlayerRecord& r = players[p];
  if (r.life <= 0) return;
  int16_t n;
  do {
    for (int zone = ZONE_PLAY; zone <= ZONE_BLOCK; ++zone) ListZone(isPlayer0, p, zone, 0);
    WriteNothingToDo();
    WritePoolLine(p);
    ConWriteStr(r.name);
    ConWrite("use skill No#");  // no blank after the name: the game's own prompt
    Ask(QUESTION_USE_SKILL, p, isPlayer0);
    n = ConReadNumber();
    int c = ChosenCardOf(isPlayer0, p, n);
    bool usable = c != 0 && InPlay(r.zone[c]) && r.tapped[c] == 0;
    bool permanent =
        c != 0 && (HasAttribute(p, c, ATTR_CREATURE) || HasAttribute(p, c, ATTR_ARTIFACT));
    if (usable && permanent && !HasAttribute(p, c, ATTR_SICKNESS)) {
      UseSkillOf(isPlayer0, p, c);
    } else if (usable && HasAttribute(p, c, ATTR_LAND)) {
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
