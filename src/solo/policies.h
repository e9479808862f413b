// How the players that do not search choose: uniformly at random, greedily, and the mix of
// random choices and a greedy that also answers in the opponent's turn, which plays the
// continuations of the computer's search.
#pragma once

#include "core/random.h"
#include "solo/answers.h"
#include "solo/plans.h"

// Uniform among the answers.
int RandomPick(int count, RandomStream& stream);

// The greedy plan at a menu: a land, else the costliest card it can pay, else (in its own
// ATTACK) an attack, else (defending in BLOCK) a block that some blocker survives, else a pass.
int GreedyPlan(const Question& q, const PlanList& plans);

// The plan the continuations of the computer's search play at a menu: greedy's in its own main
// phases; elsewhere it also answers as a player holding cards would: the costliest spell or
// skill that counters the opponent's spell on the stack or aims at a creature in combat, and at
// the opponent's last menu of the turn the costliest card it can still cast (its mana comes
// back before it could use it). A defender whom the unblocked attackers would kill blocks even
// where no blocker survives; an attacker goes into combat only with a creature that no ready
// blocker would both survive and kill. Else greedy's.
int RolloutPlan(const Question& q, const PlanList& plans);

// The greedy answer at any other question among legal: every creature attacks, a blocker
// meets the strongest attacker it survives, the cheapest card is discarded, a loop prompt is
// left with 0.
Answer GreedyAnswer(const Question& q, const AnswerList& legal);

// The answer the continuations of the computer's search give at any other question: greedy's,
// except that a defender whom the unblocked attackers would kill also blocks with creatures
// that do not survive, the strongest unblocked attacker first, and only creatures that no ready
// blocker would both survive and kill attack.
Answer RolloutAnswer(const Question& q, const AnswerList& legal);

// Whether creature x of p, attacking, would meet a ready creature of the opponent that may
// block it, survives it and kills it.
bool BadAttack(int p, int x);
// The first attacker number (in the numbering of flag) of a ready creature of p whose attack
// is not bad, or 0.
int GoodAttacker(bool flag, int p);
// The first blocker number (in the numbering of flag) of a ready creature of b, not yet
// blocking, that may block one of the attackers, or 0.
int FreeBlocker(bool flag, int b);

// The mulligan rule of the greedy and the computer: a hand of five or more without a land or
// without anything but lands goes back.
bool WantsMulligan(int p);
