// Casting creatures: paid at once, then on the stack until their entry resolves into play.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "play/casting.h"
#include "play/mana.h"
#include "rules/rules.h"
#include "stack/stack.h"

void CastPermanent(int p, int c, uint8_t tapped) {
  PlayerRecord& r = players[p];
  CardStats& s = r.stats[c];
  r.tapped[c] = tapped;
  r.zone[c] = ZONE_STACK;
  PushStack(p == 0 ? 1 : 0, s.number);
  s.target = 0;
  s.skillTarget = 0;
  s.curPower = s.power;
  s.curToughness = s.toughness;
  if (HasAttribute(p, c, ATTR_HASTE)) {
    ClearAttribute(p, c, ATTR_SICKNESS);
  } else {
    SetAttribute(p, c, ATTR_SICKNESS);
  }
  SpendMana(p, s.totalCost);
  PayCost(r.costs[c].mana, r.manaPool);
  r.hasActed = 1;
}

void CastCreature(bool isPlayer0, int p) {
  PlayerRecord& r = players[p];
  if (r.life <= 0) {
    WriteNameLine(p, " can't play any spells now. you are already death.");  // game's wording
    return;
  }
  int16_t n;
  do {
    ListZone(isPlayer0, p, ZONE_HAND, ATTR_CREATURE);
    WriteNothingToDo();
    WritePoolLine(p);
    ConWrite("Cast Creature No#");
    Ask(QUESTION_CAST_CREATURE, p, isPlayer0);
    n = ConReadNumber();
    int c = ChosenCardOf(isPlayer0, p, n);
    if (!CreatureTimingAllows(isPlayer0, p, c)) {
      if (n > 0)
        WriteNameLine(p, " can't play creature now. Stack not empty or not in main phase.");
    } else if (CastableCreature(p, c)) {
      CastPermanent(p, c, 0);  // a creature arrives untapped
    } else if (n > 0) {
      // One refusal for a card not in the hand, not a creature or not payable; it starts on
      // a fresh line.
      ConLineEnd();
      ConWriteStr(r.name, 15);
      ConWrite(" can't play mana not enough.");
      ConLineEnd();
    }
  } while (n != 0);
}
