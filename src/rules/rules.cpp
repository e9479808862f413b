// The predicates of what the game accepts, and the targeting rows of sorceries and instants.
#include "rules/rules.h"

namespace {

// An offer with SIDE_NONE ends the offers of its row, so a row holding only this one still fits
// but yields no offers, and the spell is cast without asking for a target.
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

}  // namespace

// ---- Spell targets -------------------------------------------------------------------------

const SpellRow* SpellRowOf(int p, int c) {
  const CardStats& s = players[p].stats[c];
  // The first match wins, so table order decides for a card with several effects: with both
  // ATTR_DAMAGE and ATTR_DRAW, power 2 and toughness 3, the damage row that targets a creature is
  // taken and the draw row is not reached.
  for (const SpellRow& row : kSpellRows) {
    if (HasAttribute(p, c, row.effect) && row.fits(s.power, s.toughness, s.target)) return &row;
  }
  return nullptr;
}

// A card that fits no row returns all zeros, and zero offers also describes a spell without a
// target, so callers must test fits before they read offers.
SpellCasting DescribeSpellCasting(int p, int c) {
  SpellCasting casting{};
  const SpellRow* row = SpellRowOf(p, c);
  if (row == nullptr) return casting;
  casting.fits = true;
  for (const TargetOffer& offer : row->offers) {
    // Rows that list one offer leave the second zeroed, which is SIDE_NONE, so the loop stops
    // there. A counter spell of player 0 fills both: side 1 first, then side 0.
    if (offer.side == SIDE_NONE) break;
    SpellOffer& o = casting.offer[casting.offers++];
    o.side = static_cast<int8_t>(OfferedSide(offer, p));
    o.filter = static_cast<int8_t>(offer.filter);
    o.zones = row->zones;
  }
  return casting;
}

// ---- Skills --------------------------------------------------------------------------------

void PaidSkillCost(const TapCode& tap, int8_t cost[6]) {
  // Callers pass an uninitialised array and the payment code reads every kind, so all of them are
  // cleared before the one amount is set.
  for (int k = 0; k < kManaKinds; ++k) cost[k] = 0;
  cost[tap.kind] = static_cast<int8_t>(tap.amount);
}

bool PaidSkillPayable(int p, const TapCode& tap) {
  int8_t cost[kManaKinds];
  PaidSkillCost(tap, cost);
  const PlayerRecord& r = players[p];
  // The total is tested besides the kinds because they can differ: tapping a land that carries two
  // kinds adds 1 to each counter but only 1 to the total. A generic cost of 2 would then pass
  // CanPayCost, and the total of 1 refuses it.
  return tap.amount <= r.manaTotal && CanPayCost(cost, r.manaPool);
}

int PowerSkillSide(int p, int c) {
  const int8_t* cost = players[p].costs[c].mana;
  // Green is tested first, so a card costing both green and black aims at its owner's creatures.
  if (cost[MANA_GREEN] > 0) return p;
  if (cost[MANA_BLACK] > 0) return Opponent(p);
  return -1;
}

// ---- Combat --------------------------------------------------------------------------------

bool AttackDeclarable(bool isPlayer0, int p) {
  // This half does not look at the phase; AttackAllowed adds that limit for the computer players.
  // DECLARE ATTACK accepts attackers even when attackDeclared is already set.
  bool ownFirstAttack = players[p].attackDeclared == 0 && activeIsPlayer0 == isPlayer0;
  return ownFirstAttack || currentPhase == PHASE_DECLARE_ATTACK;
}

bool BlockDeclarable(int b) {
  // The flag is read from the attacker's record, since b is the defender.
  return players[Opponent(b)].attackDeclared != 0 &&
         (currentPhase == PHASE_BLOCK || currentPhase == PHASE_DECLARE_BLOCK);
}
