// The rules of what the game accepts: one predicate for each thing a player may try. The
// prompts of play and combat accept or refuse through these, and the computer players list
// their candidates and ask the same ones, so a rule lives in one place.
//
// Each predicate looks at the state only and changes nothing. Card c is a card index, 0 for
// none (every predicate about a card refuses 0); a prompt finds it from the typed number first.
#pragma once

#include <cstdint>

#include "core/card_codes.h"

// ---- Timing --------------------------------------------------------------------------------
// MAIN 1 or MAIN 2.
bool InMainPhase();

// True in the acting player's own main phase with no card of either player on the stack.
bool CastableAtSorcerySpeed(bool isPlayer0);

// p may play a land now: none played this turn, a main phase, the stack zone empty. Whose turn
// it is needs no test: BEGINNING forbids the other player a land.
bool LandPlayAllowed(int p);

// ---- Lands and mana ------------------------------------------------------------------------
// Card c of p is a land in the hand ("Play Land No#" puts it into play).
bool PlayableLand(int p, int c);

// Card c of p is an untapped land in Play ("Tap Land No#" taps it for one mana).
bool TappableLand(int p, int c);

// True when pool can pay cost: each colour from its own kind, the generic amount from what is
// left of every kind.
bool CanPayCost(const int8_t cost[6], const int8_t pool[6]);

// p's pool pays card c's cost: its total and its colours.
bool Affordable(int p, int c);

// ---- Casting -------------------------------------------------------------------------------
// "Cast Creature No#" may cast card c of p at this moment: at sorcery speed, or c casts as an
// instant.
bool CreatureTimingAllows(bool isPlayer0, int p, int c);

// Card c of p is a creature in the hand that p's pool pays for.
bool CastableCreature(int p, int c);

// "Cast Spell No#" may cast card c of p at this moment: at sorcery speed, or c is an instant
// or casts as one.
bool SpellTimingAllows(bool isPlayer0, int p, int c);

// Card c of p is an artifact in the hand that p's pool pays for.
bool CastableArtifact(int p, int c);

// Card c of p is a sorcery or an instant in the hand that p's pool pays for.
bool CastableSorceryOrInstant(int p, int c);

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
bool TargetFits(int side, int c, uint8_t zones, int filter);

// ---- Skills --------------------------------------------------------------------------------
// Card c of p is an untapped creature or artifact in play without summoning sickness: "use
// skill No#" uses its tap skill, whatever that is.
bool SkillReady(int p, int c);

// Card c of p is an untapped land in play that is not a ready skill: "use skill No#" taps it
// for one mana.
bool LandTapsAsSkill(int p, int c);

// The cost of a paid skill: its amount in its kind.
void PaidSkillCost(const TapCode& tap, int8_t cost[6]);

// p's pool pays the paid skill tap.
bool PaidSkillPayable(int p, const TapCode& tap);

// The player whose creatures card c of p's power skill aims at: a green cost its owner's, a
// black cost the opponent's; -1 with neither (then the skill does nothing).
int PowerSkillSide(int p, int c);

// Card t of side may be the target of a power skill: a creature in play.
bool SkillTargetFits(int side, int t);

// ---- Combat --------------------------------------------------------------------------------
// The attack prompt of isPlayer0 and p may declare attackers in the present phase (as set by
// the choice to attack): p's own first attack of the turn, or DECLARE ATTACK.
bool AttackDeclarable(bool isPlayer0, int p);

// Card c of p may attack: an untapped creature in Play that has been under its owner's control
// since the turn began (no SICKNESS).
bool MayAttack(int p, int c);

// b, the defender, may declare blockers now: the other player attacked, in BLOCK or DECLARE
// BLOCK.
bool BlockDeclarable(int b);

// Card k of b may block: an untapped creature in Play or already blocking (it may be moved to
// another attacker). Summoning sickness does not keep a creature from blocking.
bool MayBlock(int b, int k);

// Blocker k of b may stand in front of attacker x of a: x attacks, a flyer is met only by a
// flyer, and a creature that can't be blocked is met by nothing.
bool MayBeBlockedBy(int a, int x, int b, int k);

// Card y of b may be the first blocker of the attacker with number t: a creature blocking it.
bool FirstBlockerFits(int b, int y, int t);
