// One step of resolution: the top entry of the stack comes into play, or is handed to the
// first effect family its card carries.
#include "core/console.h"
#include "core/game_state.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "stack/effects.h"
#include "stack/stack.h"

namespace {

struct Family {
  int code;  // the effect attribute that selects the family
  void (*carryOut)(int caster, int source);
};

// Sorceries and instants: the first family whose code the card has is the one that acts.
const Family kSpellFamilies[] = {
    {ATTR_DAMAGE, DamageSpell},         {ATTR_DRAW, DrawSpell},
    {ATTR_POWER, PowerSpell},           {ATTR_REGENERATE, RegenerateSpell},
    {ATTR_DISCARD, DiscardSpell},       {ATTR_DESTROY, DestroySpell},
    {ATTR_UNSUMMON, UnsummonSpell},     {ATTR_RAISE_DEAD, RaiseDeadSpell},
    {ATTR_COUNTER_SPELL, CounterSpell}, {ATTR_PREVENT, PreventSpell},
    {ATTR_GAIN_LIFE, GainLifeSpell},    {ATTR_LOSE_LIFE, LoseLifeSpell},
};

// The skills of creatures that were in play when the skill was used.
const Family kSkillFamilies[] = {
    {ATTR_DAMAGE, DamageSkill},      {ATTR_GAIN_LIFE_EFFECT, GainLifeSkill},
    {ATTR_LOSE_LIFE, LoseLifeSkill}, {ATTR_DRAW_AND_DISCARD, DrawAndDiscardSkill},
    {ATTR_POWER, PowerSkill},
};

template <int N>
void CarryOutFirstFamily(const Family (&families)[N], int caster, int source) {
  for (const Family& family : families) {
    if (!HasAttribute(caster, source, family.code)) continue;
    family.carryOut(caster, source);
    return;
  }
}

bool WasInPlay(int caster, int source) {
  return HasAttribute(caster, source, ATTR_LIFE) || HasAttribute(caster, source, ATTR_DEATH);
}

// A permanent whose skill resolves goes back to the zone it was used from.
void ReturnSkillUser(int caster, int source) {
  PlayerRecord& r = players[caster];
  r.zone[source] = r.previousZone[source];
  r.previousZone[source] = ZONE_GRAVEYARD;
}

void ShowStackZones() {
  SetPlayerColour(true);
  ListZone(true, 0, ZONE_STACK, 0);
  SetPlayerColour(false);
  ListZone(false, 1, ZONE_STACK, 0);
}

void WriteCasterAndNumber(int caster, int16_t cardNumber) {
  ConWriteStr(players[caster].name);
  ConWriteInt(cardNumber, 3);
}

// Carries out the popped entry of caster's card cardNumber.
void Resolve(int caster, int16_t cardNumber) {
  int source = FindChosenCard(caster == 0, cardNumber);
  // An entry whose card is gone resolves like a countered one.
  if (source == 0) {
    ConLineEnd();
    return;
  }
  PlayerRecord& r = players[caster];
  bool onStack = r.zone[source] == ZONE_STACK;
  bool creature = HasAttribute(caster, source, ATTR_CREATURE);
  bool artifact = HasAttribute(caster, source, ATTR_ARTIFACT);
  bool spell =
      HasAttribute(caster, source, ATTR_SORCERY) || HasAttribute(caster, source, ATTR_INSTANT);
  if ((creature || artifact) && onStack && !WasInPlay(caster, source)) {
    r.zone[source] = ZONE_PLAY;
    SetAttribute(caster, source, ATTR_LIFE);
    WriteCasterAndNumber(caster, cardNumber);
    ConWrite(" come in to play. ");  // the next output goes on along this line
    return;
  }
  if (spell && onStack) {
    CarryOutFirstFamily(kSpellFamilies, caster, source);
    // A spell whose form had no effect goes where every effective form puts it, so that
    // no card stays in zone Stack without an entry (that would forbid lands for good).
    if (r.zone[source] == ZONE_STACK) r.zone[source] = ZONE_GRAVEYARD;
    return;
  }
  if (creature && onStack) {
    ReturnSkillUser(caster, source);
    CarryOutFirstFamily(kSkillFamilies, caster, source);
    return;
  }
  // A countered card, or an artifact whose skill was used: an empty line. The artifact
  // goes back to where it was used from rather than staying in zone Stack for good.
  if (artifact && onStack) ReturnSkillUser(caster, source);
  ConLineEnd();
}

}  // namespace

int16_t ResolveStackTop() {
  if (SpellStack[0].cardNumber > 0) ShowStackZones();
  uint8_t isPlayer0 = 0;
  int16_t cardNumber = 0;
  int16_t position = PopStack(&isPlayer0, &cardNumber);
  if (position == 0) return 0;
  int caster = isPlayer0 != 0 ? 0 : 1;
  SetPlayerColour(caster == 0);
  ConWrite("[Stack resolve]=", 20);
  WriteCasterAndNumber(caster, cardNumber);
  ConLineEnd();
  Resolve(caster, cardNumber);
  CheckStateAfter("stack resolution");
  return position;
}
