// Declaring combat: the active player sends creatures into the Attack zone, the defender puts
// untapped creatures into the Block zone against them. Neither uses the stack; every link is a
// display number in the cards' target fields (a blocker names its attacker, an attacker names
// the blocker it fights first, 0 while unblocked).
#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "rules/rules.h"

namespace {

constexpr int kRefusalIndent = 20;  // columns of blanks before "Illegal Target!"

// The player's name, then the prompt text; the number is typed on the same line.
int16_t AskNumber(int p, const char* prompt) {
  ConWriteStr(players[p].name);
  ConWrite(prompt);
  return ConReadNumber();
}

// The number questions of combat: kind, asked of player p with flag, choosing among side's cards.
void AskCombat(QuestionKind kind, int p, bool flag, int side, bool sideFlag) {
  Question& q = Ask(kind, p, flag);
  q.side = static_cast<int8_t>(side);
  q.sideFlag = sideFlag;
}

bool IsCreature(int p, int c) {
  return HasAttribute(p, c, ATTR_CREATURE);
}

// Blocker k (number m) leaves its old attacker: every creature of a that fought m first is
// unblocked again. Spells of a keep their targets, even one that happens to equal m.
void UnlinkFromAttackers(int a, int16_t m) {
  for (int c = 1; c <= DeckSize(a); ++c) {
    CardStats& stats = players[a].stats[c];
    if (IsCreature(a, c) && stats.target == m) stats.target = 0;
  }
}

// Attacker x (number t) has more than one blocker: its player picks the one it fights first.
// Returns the answer; a negative one ends the program on the spot.
int16_t ChooseFirstBlocker(bool blockerFlag, int b, int a, int x, int16_t t) {
  SetPlayerColour(activeIsPlayer0 == blockerFlag);
  ListZone(blockerFlag, b, ZONE_BLOCK, ATTR_CREATURE);
  WriteLine("0. Nothing to do");
  AskCombat(QUESTION_FIRST_BLOCKER, a, !blockerFlag, b, blockerFlag);
  question.number = t;
  int16_t u = AskNumber(a, " Attack to block Creature No#");
  if (u < 0) Shutdown(1);
  int y = FindChosenCard(blockerFlag, u);
  if (FirstBlockerFits(b, y, t)) {
    players[a].stats[x].target = players[b].stats[y].number;  // u, unless the flag was switched
  }
  return u;
}

}  // namespace

void DeclareAttackers(bool isPlayer0, int p) {
  // Choosing to attack in MAIN 1 moves the turn on to ATTACK before anything is tested, so
  // even a refused call skips the rest of MAIN 1 (and its mana burn).
  if (currentPhase == PHASE_MAIN1 || currentPhase == PHASE_ATTACK) currentPhase = PHASE_ATTACK;
  if (!AttackDeclarable(isPlayer0, p)) return;
  PlayerRecord& record = players[p];

  // The permission holds for the whole call: any number of attackers until the answer 0.
  for (;;) {
    ListZone(isPlayer0, p, ZONE_PLAY, ATTR_CREATURE);
    ListZone(isPlayer0, p, ZONE_ATTACK, ATTR_CREATURE);
    WriteLine("0. Nothing to do");
    AskCombat(QUESTION_ATTACKER, p, isPlayer0, p, isPlayer0);
    int16_t n = AskNumber(p, " Attack Creature No#");
    int c = FindChosenCard(isPlayer0, n);
    if (MayAttack(p, c)) {
      record.tapped[c] = HasAttribute(p, c, ATTR_ATTACK_NO_TAP) ? 0 : 1;
      record.zone[c] = ZONE_ATTACK;
      record.stats[c].target = 0;
      record.attackDeclared = 1;
      record.hasActed = 1;
    } else if (n > 0) {
      WriteLine("Can't do that. Creature not in play, not creature, tap, or sickness.");
    }
    if (n == 0) return;
  }
}

void DeclareBlockers(bool isPlayer0, int p) {
  int b = p;  // the blocking player
  int a = Opponent(p);
  bool blockerFlag = isPlayer0;
  bool attackerFlag = !isPlayer0;
  if (!BlockDeclarable(b)) {
    WriteLine("Can't block now.");
    return;
  }

  // Each pass places one blocker; the pass ends the loop when its last answer was 0 (the
  // attacking player's choice when it was asked, else the blocker's number).
  int16_t last;
  do {
    SetPlayerColour(activeIsPlayer0 == blockerFlag);
    ListZone(blockerFlag, b, ZONE_PLAY, ATTR_CREATURE);
    ListZone(blockerFlag, b, ZONE_BLOCK, ATTR_CREATURE);
    WriteLine("0. Nothing to do");
    AskCombat(QUESTION_BLOCKER, b, blockerFlag, b, blockerFlag);
    int16_t m = AskNumber(b, " Block Creature No#");
    last = m;
    int k = FindChosenCard(blockerFlag, m);
    if (!MayBlock(b, k)) {
      WriteLine("Can't do that.");
      continue;
    }

    SetPlayerColour(attackerFlag == activeIsPlayer0);
    ListZone(attackerFlag, a, ZONE_ATTACK, ATTR_CREATURE);
    WriteLine("0. Nothing to do");
    ConWriteStr(players[b].name);
    ConWriteInt(m, 3);
    ConWrite(" Block to attack Creature No#");
    AskCombat(QUESTION_BLOCKED, b, blockerFlag, a, attackerFlag);
    question.card = static_cast<int16_t>(k);
    int16_t t = ConReadNumber();
    int x = FindChosenCard(attackerFlag, t);
    if (!MayBeBlockedBy(a, x, b, k)) {
      ConWrite("", kRefusalIndent);
      WriteLine("Illegal Target!");
      continue;
    }

    // The links are the numbers the two cards carry. They are the numbers typed, except after
    // the menu's flag was switched (P): then the numbers were looked up in the other player's
    // numbering, and links by the typed numbers would name cards that are not in combat.
    CardStats& blocker = players[b].stats[k];
    CardStats& attacker = players[a].stats[x];
    players[b].zone[k] = ZONE_BLOCK;
    players[b].hasActed = 1;
    if (blocker.target > 0) UnlinkFromAttackers(a, blocker.number);  // moved from elsewhere
    blocker.target = attacker.number;
    if (attacker.target == 0) {
      attacker.target = blocker.number;  // its only blocker so far is the first
    } else {
      last = ChooseFirstBlocker(blockerFlag, b, a, x, attacker.number);
    }
  } while (last != 0);
}
