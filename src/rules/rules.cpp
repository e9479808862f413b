// The predicates of what the game accepts, and the targeting rows of sorceries and instants.
#include "rules/rules.h"

#include "core/game_state.h"
#include "core/question.h"

namespace {

constexpr TargetOffer kNoTarget = {SIDE_NONE, 0, "", 0};
constexpr TargetOffer kOwnCreature = {SIDE_OWN, ATTR_CREATURE, " Creature No#", 0};
constexpr TargetOffer kOpponentCreature = {SIDE_OPPONENT, ATTR_CREATURE, " Creature No#", 0};

// The effect kinds in the order they are examined; within a kind the conditions exclude each
// other. Unsummon and counter spell offer two sides and mark which one they took. A power of
// exactly 100 fits no row: such a spell is not cast.
const SpellRow kSpellRows[] = {
    {ATTR_DAMAGE, [](int, int t, int) { return t > 0; }, TARGET_IN_PLAY, {kOpponentCreature}},
    {ATTR_DAMAGE, [](int p, int t, int) { return t <= 0 && p != 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_DRAW, [](int p, int, int) { return p > 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_POWER,
     [](int p, int, int) { return p > 0 && p < kAllCreatures; },
     TARGET_IN_PLAY,
     {kOwnCreature}},
    {ATTR_POWER,
     [](int p, int, int) { return p > -kAllCreatures && p < 0; },
     TARGET_IN_PLAY,
     {kOpponentCreature}},
    {ATTR_POWER,
     [](int p, int, int) { return p > kAllCreatures || p == 0 || p <= -kAllCreatures; },
     TARGET_IN_PLAY,
     {kNoTarget}},
    {ATTR_REGENERATE, [](int, int, int) { return true; }, TARGET_IN_PLAY, {kOwnCreature}},
    {ATTR_DESTROY,
     [](int p, int, int) { return p > 0; },
     TARGET_IN_PLAY,
     {{SIDE_OPPONENT, 0, " Permanent No#", 0}}},
    {ATTR_DESTROY,
     [](int p, int, int) { return p < 0; },
     TARGET_IN_PLAY,
     {{SIDE_OPPONENT, ATTR_LAND, " Land No#", 0}}},
    {ATTR_DESTROY, [](int p, int t, int) { return p == 0 && t != 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_DESTROY,
     [](int p, int t, int) { return p == 0 && t == 0; },
     TARGET_IN_PLAY,
     {kOpponentCreature}},
    {ATTR_DISCARD, [](int p, int, int) { return p > 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_UNSUMMON, [](int p, int t, int) { return t < 0 && p == 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_UNSUMMON,
     [](int p, int t, int target) { return !(t < 0 && p == 0) && target == 0; },
     TARGET_IN_PLAY,
     {{SIDE_OWN, ATTR_CREATURE, " Creature No#", 1},
      {SIDE_OPPONENT, ATTR_CREATURE, " Creature No#", -1}}},
    {ATTR_RAISE_DEAD, [](int, int, int) { return true; }, TARGET_GRAVEYARD, {kOwnCreature}},
    {ATTR_COUNTER_SPELL,
     [](int, int, int) { return true; },
     TARGET_STACK,
     {{SIDE_OPPONENT, 0, " No#", -1}, {SIDE_OWN, 0, " No#", 1}}},
    {ATTR_PREVENT, [](int, int t, int) { return t > 0; }, TARGET_IN_PLAY, {kOwnCreature}},
    {ATTR_GAIN_LIFE, [](int p, int, int) { return p > 0; }, TARGET_IN_PLAY, {kNoTarget}},
    {ATTR_LOSE_LIFE, [](int p, int, int) { return p > 0; }, TARGET_IN_PLAY, {kNoTarget}},
};

bool InHand(int p, int c) {
  return c != 0 && players[p].zone[c] == ZONE_HAND;
}

// An untapped card of p in play.
bool UntappedInPlay(int p, int c) {
  return c != 0 && InPlay(players[p].zone[c]) && players[p].tapped[c] == 0;
}

bool IsCreature(int p, int c) {
  return HasAttribute(p, c, ATTR_CREATURE);
}

}  // namespace

// ---- Timing --------------------------------------------------------------------------------

bool InMainPhase() {
  return currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2;
}

bool CastableAtSorcerySpeed(bool isPlayer0) {
  return InMainPhase() && activeIsPlayer0 == isPlayer0 && StackZoneEmpty();
}

bool LandPlayAllowed(int p) {
  return players[p].landPlayed == 0 && StackZoneEmpty() && InMainPhase();
}

// ---- Lands and mana ------------------------------------------------------------------------

bool PlayableLand(int p, int c) {
  return InHand(p, c) && HasAttribute(p, c, ATTR_LAND);
}

bool TappableLand(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && HasAttribute(p, c, ATTR_LAND) && r.tapped[c] == 0;
}

bool CanPayCost(const int8_t cost[6], const int8_t pool[6]) {
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) {
    if (cost[k] > pool[k]) return false;
  }
  // What the generic amount can draw on: the colourless mana and every colour's surplus.
  int spare = pool[MANA_GENERIC];
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) spare += pool[k] - cost[k];
  return cost[MANA_GENERIC] <= spare;
}

bool Affordable(int p, int c) {
  const PlayerRecord& r = players[p];
  return r.stats[c].totalCost <= r.manaTotal && CanPayCost(r.costs[c].mana, r.manaPool);
}

// ---- Casting -------------------------------------------------------------------------------

bool CreatureTimingAllows(bool isPlayer0, int p, int c) {
  return CastableAtSorcerySpeed(isPlayer0) || (c != 0 && HasAttribute(p, c, ATTR_AS_INSTANT));
}

bool CastableCreature(int p, int c) {
  return InHand(p, c) && IsCreature(p, c) && Affordable(p, c);
}

bool SpellTimingAllows(bool isPlayer0, int p, int c) {
  bool anyTime =
      c != 0 && (HasAttribute(p, c, ATTR_AS_INSTANT) || HasAttribute(p, c, ATTR_INSTANT));
  return CastableAtSorcerySpeed(isPlayer0) || anyTime;
}

bool CastableArtifact(int p, int c) {
  return InHand(p, c) && HasAttribute(p, c, ATTR_ARTIFACT) && Affordable(p, c);
}

bool CastableSorceryOrInstant(int p, int c) {
  return InHand(p, c) && (HasAttribute(p, c, ATTR_SORCERY) || HasAttribute(p, c, ATTR_INSTANT)) &&
         Affordable(p, c);
}

// ---- Spell targets -------------------------------------------------------------------------

const SpellRow* SpellRowOf(int p, int c) {
  const CardStats& s = players[p].stats[c];
  for (const SpellRow& row : kSpellRows) {
    if (HasAttribute(p, c, row.effect) && row.fits(s.power, s.toughness, s.target)) return &row;
  }
  return nullptr;
}

SpellCasting DescribeSpellCasting(int p, int c) {
  SpellCasting casting{};
  const SpellRow* row = SpellRowOf(p, c);
  if (row == nullptr) return casting;
  casting.fits = true;
  for (const TargetOffer& offer : row->offers) {
    if (offer.side == SIDE_NONE) break;
    SpellOffer& o = casting.offer[casting.offers++];
    o.side = static_cast<int8_t>(OfferedSide(offer, p));
    o.filter = static_cast<int8_t>(offer.filter);
    o.zones = row->zones;
  }
  return casting;
}

bool TargetFits(int side, int c, uint8_t zones, int filter) {
  if (c == 0) return false;
  uint8_t zone = players[side].zone[c];
  bool inZones = ((zones & TARGET_IN_PLAY) != 0 && InPlay(zone)) ||
                 ((zones & TARGET_GRAVEYARD) != 0 && zone == ZONE_GRAVEYARD) ||
                 ((zones & TARGET_STACK) != 0 && zone == ZONE_STACK);
  return inZones && (filter == 0 || HasAttribute(side, c, filter));
}

// ---- Skills --------------------------------------------------------------------------------

bool SkillReady(int p, int c) {
  bool permanent = c != 0 && (IsCreature(p, c) || HasAttribute(p, c, ATTR_ARTIFACT));
  return UntappedInPlay(p, c) && permanent && !HasAttribute(p, c, ATTR_SICKNESS);
}

bool LandTapsAsSkill(int p, int c) {
  return UntappedInPlay(p, c) && !SkillReady(p, c) && HasAttribute(p, c, ATTR_LAND);
}

void PaidSkillCost(const TapCode& tap, int8_t cost[6]) {
  for (int k = 0; k < kManaKinds; ++k) cost[k] = 0;
  cost[tap.kind] = static_cast<int8_t>(tap.amount);
}

bool PaidSkillPayable(int p, const TapCode& tap) {
  int8_t cost[kManaKinds];
  PaidSkillCost(tap, cost);
  const PlayerRecord& r = players[p];
  return tap.amount <= r.manaTotal && CanPayCost(cost, r.manaPool);
}

int PowerSkillSide(int p, int c) {
  const int8_t* cost = players[p].costs[c].mana;
  if (cost[MANA_GREEN] > 0) return p;
  if (cost[MANA_BLACK] > 0) return Opponent(p);
  return -1;
}

bool SkillTargetFits(int side, int t) {
  return TargetFits(side, t, TARGET_IN_PLAY, ATTR_CREATURE);
}

// ---- Combat --------------------------------------------------------------------------------

bool AttackDeclarable(bool isPlayer0, int p) {
  bool ownFirstAttack = players[p].attackDeclared == 0 && activeIsPlayer0 == isPlayer0;
  return ownFirstAttack || currentPhase == PHASE_DECLARE_ATTACK;
}

bool MayAttack(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && IsCreature(p, c) && r.tapped[c] == 0 &&
         !HasAttribute(p, c, ATTR_SICKNESS);
}

bool BlockDeclarable(int b) {
  return players[Opponent(b)].attackDeclared != 0 &&
         (currentPhase == PHASE_BLOCK || currentPhase == PHASE_DECLARE_BLOCK);
}

bool MayBlock(int b, int k) {
  const PlayerRecord& r = players[b];
  return k != 0 && (r.zone[k] == ZONE_PLAY || r.zone[k] == ZONE_BLOCK) && IsCreature(b, k) &&
         r.tapped[k] == 0;
}

bool MayBeBlockedBy(int a, int x, int b, int k) {
  if (x == 0 || players[a].zone[x] != ZONE_ATTACK || !IsCreature(a, x)) return false;
  if (HasAttribute(a, x, ATTR_FLYING) && !HasAttribute(b, k, ATTR_FLYING)) return false;
  return !HasAttribute(a, x, ATTR_CANT_BE_BLOCKED);
}

bool FirstBlockerFits(int b, int y, int t) {
  return y != 0 && players[b].zone[y] == ZONE_BLOCK && IsCreature(b, y) &&
         players[b].stats[y].target == t;
}
