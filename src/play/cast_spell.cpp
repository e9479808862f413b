// Casting artifacts, sorceries and instants. A sorcery or instant chooses its target here,
// from its effect kind and the signs of its two numbers, and keeps it in its own `target`.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "play/casting.h"
#include "play/mana.h"
#include "stack/stack.h"

namespace {

enum TargetSide { SIDE_NONE, SIDE_OWN, SIDE_OPPONENT };
enum TargetZones { ZONES_IN_PLAY, ZONES_GRAVEYARD, ZONES_STACK };

// One side a spell may take its target from; a spell that takes none is cast at once.
struct TargetOffer {
  TargetSide side;
  int filter;          // the listing's card type, and the type the chosen card must have
  const char* suffix;  // the end of the prompt, after the effect's name
  int8_t marker;       // written into the spell's power once the target is taken; 0 = none
};

// One row of targeting: a spell with this effect whose numbers fit is cast with a target
// from the first of its offers that accepts one.
struct SpellRow {
  int effect;
  bool (*fits)(int power, int toughness, int target);
  TargetZones zones;
  TargetOffer offers[2];
};

constexpr TargetOffer kNoTarget = {SIDE_NONE, 0, "", 0};
constexpr TargetOffer kOwnCreature = {SIDE_OWN, ATTR_CREATURE, " Creature No#", 0};
constexpr TargetOffer kOpponentCreature = {SIDE_OPPONENT, ATTR_CREATURE, " Creature No#", 0};

// The effect kinds in the order they are examined; within a kind the conditions exclude
// each other. Unsummon and counter spell offer two sides and mark which one they took.
const SpellRow kSpellRows[] = {
    {ATTR_DAMAGE, [](int, int t, int) { return t > 0; }, ZONES_IN_PLAY, {kOpponentCreature}},
    {ATTR_DAMAGE, [](int p, int t, int) { return t <= 0 && p != 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_DRAW, [](int p, int, int) { return p > 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_POWER, [](int p, int, int) { return p > 0 && p < 100; }, ZONES_IN_PLAY, {kOwnCreature}},
    {ATTR_POWER,
     [](int p, int, int) { return p > -100 && p < 0; },
     ZONES_IN_PLAY,
     {kOpponentCreature}},
    {ATTR_POWER,
     [](int p, int, int) { return p > 100 || p == 0 || p <= -100; },
     ZONES_IN_PLAY,
     {kNoTarget}},
    {ATTR_REGENERATE, [](int, int, int) { return true; }, ZONES_IN_PLAY, {kOwnCreature}},
    {ATTR_DESTROY,
     [](int p, int, int) { return p > 0; },
     ZONES_IN_PLAY,
     {{SIDE_OPPONENT, 0, " Permanent No#", 0}}},
    {ATTR_DESTROY,
     [](int p, int, int) { return p < 0; },
     ZONES_IN_PLAY,
     {{SIDE_OPPONENT, ATTR_LAND, " Land No#", 0}}},
    {ATTR_DESTROY, [](int p, int t, int) { return p == 0 && t != 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_DESTROY,
     [](int p, int t, int) { return p == 0 && t == 0; },
     ZONES_IN_PLAY,
     {kOpponentCreature}},
    {ATTR_DISCARD, [](int p, int, int) { return p > 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_UNSUMMON, [](int p, int t, int) { return t < 0 && p == 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_UNSUMMON,
     [](int p, int t, int target) { return !(t < 0 && p == 0) && target == 0; },
     ZONES_IN_PLAY,
     {{SIDE_OWN, ATTR_CREATURE, " Creature No#", 1},
      {SIDE_OPPONENT, ATTR_CREATURE, " Creature No#", -1}}},
    {ATTR_RAISE_DEAD, [](int, int, int) { return true; }, ZONES_GRAVEYARD, {kOwnCreature}},
    {ATTR_COUNTER_SPELL,
     [](int, int, int) { return true; },
     ZONES_STACK,
     {{SIDE_OPPONENT, 0, " No#", -1}, {SIDE_OWN, 0, " No#", 1}}},
    {ATTR_PREVENT, [](int, int t, int) { return t > 0; }, ZONES_IN_PLAY, {kOwnCreature}},
    {ATTR_GAIN_LIFE, [](int p, int, int) { return p > 0; }, ZONES_IN_PLAY, {kNoTarget}},
    {ATTR_LOSE_LIFE, [](int p, int, int) { return p > 0; }, ZONES_IN_PLAY, {kNoTarget}},
};

bool PayableFromHand(int p, int c) {
  const PlayerRecord& r = players[p];
  return r.zone[c] == ZONE_HAND && r.stats[c].totalCost <= r.manaTotal &&
         CanPayCost(r.costs[c].mana, r.manaPool);
}

// Pays for card c and puts it on the stack under its own number.
void PayAndPush(int p, int c) {
  PlayerRecord& r = players[p];
  SpendMana(p, r.stats[c].totalCost);
  PayCost(r.costs[c].mana, r.manaPool);
  r.zone[c] = ZONE_STACK;
  PushStack(p == 0 ? 1 : 0, r.stats[c].number);
  r.hasActed = 1;
}

bool InTargetZones(TargetZones zones, uint8_t zone) {
  switch (zones) {
    case ZONES_IN_PLAY:
      return InPlay(zone);
    case ZONES_GRAVEYARD:
      return zone == ZONE_GRAVEYARD;
    case ZONES_STACK:
      return zone == ZONE_STACK;
  }
  return false;
}

uint8_t ZoneBits(TargetZones zones) {
  return zones == ZONES_IN_PLAY ? TARGET_IN_PLAY
         : zones == ZONES_GRAVEYARD ? TARGET_GRAVEYARD
                                    : TARGET_STACK;
}

// Lists the offered side's cards, asks for one, and returns the typed number when the card
// it names may be the target; 0 when it may not (0 itself never names a target).
// The spell is card spell of p; next is the side offered when this one is refused, if any.
int16_t ChooseTarget(bool isPlayer0, int p, int spell, const SpellRow& row,
                     const TargetOffer& offer, const TargetOffer* next) {
  bool own = offer.side == SIDE_OWN;
  bool sideFlag = own ? isPlayer0 : !isPlayer0;
  int side = own ? p : Opponent(p);
  if (row.zones == ZONES_IN_PLAY) {
    for (int zone = ZONE_PLAY; zone <= ZONE_BLOCK; ++zone)
      ListZone(sideFlag, side, zone, offer.filter);
  } else {
    ListZone(sideFlag, side, row.zones == ZONES_GRAVEYARD ? ZONE_GRAVEYARD : ZONE_STACK,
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
  q.zones = ZoneBits(row.zones);
  q.filter = static_cast<int8_t>(offer.filter);
  q.card = static_cast<int16_t>(spell);
  if (next != nullptr && next->side != SIDE_NONE) {
    q.nextSide = static_cast<int8_t>(next->side == SIDE_OWN ? p : Opponent(p));
    q.nextFilter = static_cast<int8_t>(next->filter);
  }
  int16_t t = ConReadNumber();
  int c = ChosenCardOf(sideFlag, side, t);
  if (c == 0 || !InTargetZones(row.zones, players[side].zone[c])) return 0;
  if (offer.filter != 0 && !HasAttribute(side, c, offer.filter)) return 0;
  return t;
}

// A sorcery or instant: the first row that fits decides. A refused target leaves the spell
// in the hand, unpaid, and so does a spell whose numbers fit no row.
void CastSorceryOrInstant(bool isPlayer0, int p, int c) {
  CardStats& s = players[p].stats[c];
  for (const SpellRow& row : kSpellRows) {
    if (!HasAttribute(p, c, row.effect) || !row.fits(s.power, s.toughness, s.target)) continue;
    if (row.offers[0].side == SIDE_NONE) {
      PayAndPush(p, c);
      return;
    }
    for (const TargetOffer& offer : row.offers) {
      if (offer.side == SIDE_NONE) break;
      const TargetOffer* next = &offer == &row.offers[0] ? &row.offers[1] : nullptr;
      int16_t t = ChooseTarget(isPlayer0, p, c, row, offer, next);
      if (t == 0) continue;
      PayAndPush(p, c);
      s.target = static_cast<int8_t>(t);
      if (offer.marker != 0) s.power = offer.marker;
      return;
    }
    return;
  }
}

}  // namespace

SpellCasting DescribeSpellCasting(int p, int c) {
  SpellCasting casting{};
  const CardStats& s = players[p].stats[c];
  for (const SpellRow& row : kSpellRows) {
    if (!HasAttribute(p, c, row.effect) || !row.fits(s.power, s.toughness, s.target)) continue;
    casting.fits = true;
    for (const TargetOffer& offer : row.offers) {
      if (offer.side == SIDE_NONE) break;
      SpellOffer& o = casting.offer[casting.offers++];
      o.side = static_cast<int8_t>(offer.side == SIDE_OWN ? p : Opponent(p));
      o.filter = static_cast<int8_t>(offer.filter);
      o.zones = ZoneBits(row.zones);
    }
    return casting;
  }
  return casting;
}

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
    bool anyTime =
        c != 0 && (HasAttribute(p, c, ATTR_AS_INSTANT) || HasAttribute(p, c, ATTR_INSTANT));
    if (!CastableAtSorcerySpeed(isPlayer0) && !anyTime) {
      if (n > 0) WriteNameLine(p, " can't play now. Stack not empty or not in main phase.");
    } else if (c != 0 && HasAttribute(p, c, ATTR_ARTIFACT) && PayableFromHand(p, c)) {
      CastPermanent(p, c, 1);  // an artifact arrives tapped
    } else if (c != 0 && (HasAttribute(p, c, ATTR_SORCERY) || HasAttribute(p, c, ATTR_INSTANT)) &&
               PayableFromHand(p, c)) {
      CastSorceryOrInstant(isPlayer0, p, c);
    } else if (n > 0) {
      WriteNameLine(p, " can't play mana not enought.");  // the game's own wording
    }
  } while (n != 0);
}
