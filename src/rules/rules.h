// The rules of what the game accepts: one predicate for each thing a player may try. The
// prompts of play and combat accept or refuse through these, and the computer players list
// their candidates and ask the same ones, so a rule lives in one place.
//
// Each predicate looks at the state only and changes nothing. Card c is a card index, 0 for
// none (every predicate about a card refuses 0); a prompt finds it from the typed number first.
// The small ones are inline: the computer players ask them for every card, many times a turn.
#pragma once

#include <cstdint>

#include "core/card_codes.h"
#include "core/game_state.h"
#include "core/question.h"

// ---- Small helpers of the predicates below ---------------------------------------------------
namespace rules_detail {
inline bool InHand(int p, int c) {
  return c != 0 && players[p].zone[c] == ZONE_HAND;
}
// An untapped card of p in play.
inline bool UntappedInPlay(int p, int c) {
  return c != 0 && InPlay(players[p].zone[c]) && players[p].tapped[c] == 0;
}
inline bool IsCreature(int p, int c) {
  return HasAttribute(p, c, ATTR_CREATURE);
}
// A creature or artifact: a card whose tap skill "use skill No#" uses.
inline bool IsPermanent(int p, int c) {
  return IsCreature(p, c) || HasAttribute(p, c, ATTR_ARTIFACT);
}
}  // namespace rules_detail

// ---- Timing --------------------------------------------------------------------------------
// MAIN 1 or MAIN 2.
inline bool InMainPhase() {
  return currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2;
}

// True in the acting player's own main phase with no card of either player on the stack.
inline bool CastableAtSorcerySpeed(bool isPlayer0) {
  return InMainPhase() && activeIsPlayer0 == isPlayer0 && StackZoneEmpty();
}

// p may play a land now: none played this turn, a main phase, the stack zone empty. Whose turn
// it is needs no test: BEGINNING forbids the other player a land.
inline bool LandPlayAllowed(int p) {
  return players[p].landPlayed == 0 && InMainPhase() && StackZoneEmpty();
}

// ---- Lands and mana ------------------------------------------------------------------------
// Card c of p is a land in the hand ("Play Land No#" puts it into play).
inline bool PlayableLand(int p, int c) {
  return rules_detail::InHand(p, c) && HasAttribute(p, c, ATTR_LAND);
}

// Card c of p is an untapped land in Play ("Tap Land No#" taps it for one mana).
inline bool TappableLand(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && HasAttribute(p, c, ATTR_LAND) && r.tapped[c] == 0;
}

// True when pool can pay cost: each colour from its own kind, the generic amount from what is
// left of every kind.
inline bool CanPayCost(const int8_t cost[6], const int8_t pool[6]) {
  // Every colour is looked at, without a branch on each: a colour short has a negative surplus,
  // and one is enough to refuse the cost (the surpluses' bits together are then negative too).
  int surplusBits = 0;
  // What the generic amount can draw on: the colourless mana and every colour's surplus.
  int spare = pool[MANA_GENERIC];
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) {
    int surplus = pool[k] - cost[k];
    surplusBits |= surplus;
    spare += surplus;
  }
  return surplusBits >= 0 && cost[MANA_GENERIC] <= spare;
}

// p's pool pays card c's cost: its total and its colours.
inline bool Affordable(int p, int c) {
  const PlayerRecord& r = players[p];
  return r.stats[c].totalCost <= r.manaTotal && CanPayCost(r.costs[c].mana, r.manaPool);
}

// ---- Casting -------------------------------------------------------------------------------
// "Cast Creature No#" may cast card c of p at this moment: at sorcery speed, or c casts as an
// instant.
inline bool CreatureTimingAllows(bool isPlayer0, int p, int c) {
  return (c != 0 && HasAttribute(p, c, ATTR_AS_INSTANT)) || CastableAtSorcerySpeed(isPlayer0);
}

// Card c of p is a creature in the hand that p's pool pays for. This and the two below test the
// pool before the card's kind: while the pool is empty, as it mostly is, that turns nearly every
// card away the same way, where the kind changes from card to card.
inline bool CastableCreature(int p, int c) {
  return rules_detail::InHand(p, c) && Affordable(p, c) && rules_detail::IsCreature(p, c);
}

// "Cast Spell No#" may cast card c of p at this moment: at sorcery speed, or c is an instant
// or casts as one.
inline bool SpellTimingAllows(bool isPlayer0, int p, int c) {
  bool anyTime =
      c != 0 && (HasAttribute(p, c, ATTR_AS_INSTANT) || HasAttribute(p, c, ATTR_INSTANT));
  return anyTime || CastableAtSorcerySpeed(isPlayer0);
}

// Card c of p is an artifact in the hand that p's pool pays for.
inline bool CastableArtifact(int p, int c) {
  return rules_detail::InHand(p, c) && Affordable(p, c) && HasAttribute(p, c, ATTR_ARTIFACT);
}

// Card c of p is a sorcery or an instant in the hand that p's pool pays for.
inline bool CastableSorceryOrInstant(int p, int c) {
  return rules_detail::InHand(p, c) && Affordable(p, c) &&
         (HasAttribute(p, c, ATTR_SORCERY) || HasAttribute(p, c, ATTR_INSTANT));
}

// ---- Spell targets -------------------------------------------------------------------------
enum TargetSide : uint8_t { SIDE_NONE, SIDE_OWN, SIDE_OPPONENT };

// One side a spell may take its target from; a spell that takes none is cast at once.
struct TargetOffer {
  TargetSide side;
  int filter;          // the listing's card type, and the type the chosen card must have
  const char* suffix;  // the end of the prompt, after the effect's name
  int8_t marker;       // written into the spell's power once the target is taken; 0 = none
};

// One row of targeting: a spell with this effect whose numbers fit is cast with a target from
// the first of its offers that accepts one (zones are TargetZoneBits).
struct SpellRow {
  int effect;
  bool (*fits)(int power, int toughness, int target);
  uint8_t zones;
  TargetOffer offers[2];
};

// The row a sorcery or instant, card c of p, is cast by now: the first whose effect the card
// has and whose numbers fit; null when none fits (then the spell is not cast).
const SpellRow* SpellRowOf(int p, int c);

// The player whose cards an offer of p's spell names.
inline int OfferedSide(const TargetOffer& offer, int p) {
  return offer.side == SIDE_OWN ? p : (p + 1) % 2;
}

// How a sorcery or instant, card c of player p, would be cast now: whether a row fits its
// numbers, and the sides it offers its target from, in the order they are offered (none, one
// or two). Zones are TargetZoneBits.
struct SpellOffer {
  int8_t side;  // the player whose cards are offered
  int8_t filter;
  uint8_t zones;
};
struct SpellCasting {
  bool fits;
  int offers;
  SpellOffer offer[2];
};
SpellCasting DescribeSpellCasting(int p, int c);

// Card c of side may be the target of a spell taking its target from zones (TargetZoneBits)
// with filter (an attribute the card must have, 0 for any).
inline bool TargetFits(int side, int c, uint8_t zones, int filter) {
  if (c == 0) return false;
  uint8_t zone = players[side].zone[c];
  bool inZones = ((zones & TARGET_IN_PLAY) != 0 && InPlay(zone)) ||
                 ((zones & TARGET_GRAVEYARD) != 0 && zone == ZONE_GRAVEYARD) ||
                 ((zones & TARGET_STACK) != 0 && zone == ZONE_STACK);
  return inZones && (filter == 0 || HasAttribute(side, c, filter));
}

// ---- Skills --------------------------------------------------------------------------------
// Card c of p is an untapped creature or artifact in play without summoning sickness: "use
// skill No#" uses its tap skill, whatever that is.
inline bool SkillReady(int p, int c) {
  return rules_detail::UntappedInPlay(p, c) && rules_detail::IsPermanent(p, c) &&
         !HasAttribute(p, c, ATTR_SICKNESS);
}

// Card c of p is an untapped land in play that is not a ready skill: "use skill No#" taps it
// for one mana.
inline bool LandTapsAsSkill(int p, int c) {
  return rules_detail::UntappedInPlay(p, c) && HasAttribute(p, c, ATTR_LAND) &&
         !(rules_detail::IsPermanent(p, c) && !HasAttribute(p, c, ATTR_SICKNESS));
}

// The cost of a paid skill: its amount in its kind.
void PaidSkillCost(const TapCode& tap, int8_t cost[6]);

// p's pool pays the paid skill tap.
bool PaidSkillPayable(int p, const TapCode& tap);

// The player whose creatures card c of p's power skill aims at: a green cost its owner's, a
// black cost the opponent's; -1 with neither (then the skill does nothing).
int PowerSkillSide(int p, int c);

// Card t of side may be the target of a power skill: a creature in play.
inline bool SkillTargetFits(int side, int t) {
  return TargetFits(side, t, TARGET_IN_PLAY, ATTR_CREATURE);
}

// ---- Combat --------------------------------------------------------------------------------
// The attack prompt of isPlayer0 and p may declare attackers in the present phase (as set by
// the choice to attack): p's own first attack of the turn, or DECLARE ATTACK.
bool AttackDeclarable(bool isPlayer0, int p);

// Card c of p may attack: an untapped creature in Play that has been under its owner's control
// since the turn began (no SICKNESS).
inline bool MayAttack(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && rules_detail::IsCreature(p, c) && r.tapped[c] == 0 &&
         !HasAttribute(p, c, ATTR_SICKNESS);
}

// b, the defender, may declare blockers now: the other player attacked, in BLOCK or DECLARE
// BLOCK.
bool BlockDeclarable(int b);

// Card k of b may block: an untapped creature in Play or already blocking (it may be moved to
// another attacker). Summoning sickness does not keep a creature from blocking.
inline bool MayBlock(int b, int k) {
  const PlayerRecord& r = players[b];
  return k != 0 && (r.zone[k] == ZONE_PLAY || r.zone[k] == ZONE_BLOCK) &&
         rules_detail::IsCreature(b, k) && r.tapped[k] == 0;
}

// Blocker k of b may stand in front of attacker x of a: x attacks, a flyer is met only by a
// flyer, and a creature that can't be blocked is met by nothing.
inline bool MayBeBlockedBy(int a, int x, int b, int k) {
  if (x == 0 || players[a].zone[x] != ZONE_ATTACK || !rules_detail::IsCreature(a, x)) return false;
  if (HasAttribute(a, x, ATTR_FLYING) && !HasAttribute(b, k, ATTR_FLYING)) return false;
  return !HasAttribute(a, x, ATTR_CANT_BE_BLOCKED);
}

// Card y of b may be the first blocker of the attacker with number t: a creature blocking it.
inline bool FirstBlockerFits(int b, int y, int t) {
  return y != 0 && players[b].zone[y] == ZONE_BLOCK && rules_detail::IsCreature(b, y) &&
         players[b].stats[y].target == t;
}
