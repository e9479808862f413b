// Casting artifacts, sorceries and instants. A sorcery or instant chooses its target here,
// from its effect kind and the signs of its two numbers, and keeps it in its own `target`.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "play/casting.h"
#include "play/mana.h"
#include "rules/rules.h"
#include "stack/stack.h"

namespace {

// Pays for card c and puts it on the stack under its own number.
void PayAndPush(int p, int c) {
  PlayerRecord& r = players[p];
  SpendMana(p, r.stats[c].totalCost);
  PayCost(r.costs[c].mana, r.manaPool);
  r.zone[c] = ZONE_STACK;
  PushStack(p == 0 ? 1 : 0, r.stats[c].number);
  r.hasActed = 1;
}

// Lists the offered side's cards, asks for one, and returns the typed number when the card
// it names may be the target; 0 when it may not (0 itself never names a target).
// The spell is card spell of p; next is the side offered when this one is refused, if any.
int16_t ChooseTarget(bool isPlayer0, int p, int spell, const SpellRow& row,
                     const TargetOffer& offer, const TargetOffer* next) {
  bool own = offer.side == SIDE_OWN;
  bool sideFlag = own ? isPlayer0 : !isPlayer0;
  int side = OfferedSide(offer, p);
  if (row.zones == TARGET_IN_PLAY) {
    for (int zone = ZONE_PLAY; zone <= ZONE_BLOCK; ++zone)
      ListZone(sideFlag, side, zone, offer.filter);
  } else {
    ListZone(sideFlag, side, row.zones == TARGET_GRAVEYARD ? ZONE_GRAVEYARD : ZONE_STACK,
             offer.filter);
  }
  WriteNothingToDo();
  ConWriteStr(players[p].name);
  ConWrite(" ");
  ConWrite(AttributeName(row.effect));
  ConWrite(offer.suffix);
  Question& q = Ask(QUESTION_SPELL_TARGET, p, isPlayer0);
  q.side = static_cast<int8_t>(side);
  q.sideFlag = sideFlag;
  q.zones = row.zones;
  q.filter = static_cast<int8_t>(offer.filter);
  q.card = static_cast<int16_t>(spell);
  if (next != nullptr && next->side != SIDE_NONE) {
    q.nextSide = static_cast<int8_t>(OfferedSide(*next, p));
    q.nextFilter = static_cast<int8_t>(next->filter);
  }
  int16_t t = ConReadNumber();
  int c = ChosenCardOf(sideFlag, side, t);
  return TargetFits(side, c, row.zones, offer.filter) ? t : 0;
}

// A sorcery or instant: the first row that fits decides. A refused target leaves the spell
// in the hand, unpaid, and so does a spell whose numbers fit no row.
void CastSorceryOrInstant(bool isPlayer0, int p, int c) {
  const SpellRow* row = SpellRowOf(p, c);
  if (row == nullptr) return;
  if (row->offers[0].side == SIDE_NONE) {
    PayAndPush(p, c);
    return;
  }
  CardStats& s = players[p].stats[c];
  for (const TargetOffer& offer : row->offers) {
    if (offer.side == SIDE_NONE) break;
    const TargetOffer* next = &offer == &row->offers[0] ? &row->offers[1] : nullptr;
    int16_t t = ChooseTarget(isPlayer0, p, c, *row, offer, next);
    if (t == 0) continue;
    PayAndPush(p, c);
    s.target = static_cast<int8_t>(t);
    if (offer.marker != 0) s.power = offer.marker;
    return;
  }
}

}  // namespace

void CastSpell(bool isPlayer0, int p) {
  PlayerRecord& r = players[p];
  if (r.life <= 0) {
    WriteNameLine(p, " can't play any spells now. you are already death.");  // game's wording
    return;
  }
  const int listedTypes[] = {ATTR_ENCHANTED, ATTR_ENCHANTMENT, ATTR_ARTIFACT, ATTR_SORCERY,
                             ATTR_INSTANT};
  int16_t n;
  do {
    for (int type : listedTypes) ListZone(isPlayer0, p, ZONE_HAND, type);
    WriteNothingToDo();
    WritePoolLine(p);
    ConWrite("Cast Spell No#");
    Ask(QUESTION_CAST_SPELL, p, isPlayer0);
    n = ConReadNumber();
    int c = ChosenCardOf(isPlayer0, p, n);
    if (!SpellTimingAllows(isPlayer0, p, c)) {
      if (n > 0) WriteNameLine(p, " can't play now. Stack not empty or not in main phase.");
    } else if (CastableArtifact(p, c)) {
      CastPermanent(p, c, 1);  // an artifact arrives tapped
    } else if (CastableSorceryOrInstant(p, c)) {
      CastSorceryOrInstant(isPlayer0, p, c);
    } else if (n > 0) {
      WriteNameLine(p, " can't play mana not enought.");  // the game's own wording
    }
  } while (n != 0);
}
