// The computer's search: each continuation of the game is played to its end (or a depth bound)
// with the real rules and the output muted, from the decision's state with the unseen cards
// dealt anew. Continuations run in thinking copies of the process, one per processor the
// program may use; each copy plays its share of them one after another (see continuation.h),
// reports how each went through a pipe and ends without flushing anything.
#pragma once

#include <cstdint>

#include "core/question.h"
#include "core/random.h"
#include "solo/solo.h"

// Thinking copies at most, whatever the processors.
constexpr int kMaxThinkingJobs = 16;

// Plays about think continuations (at least one per candidate) for the player asked q among
// count candidates, in rounds that each drop the worse half of the candidates still in, so the
// best choices get the most continuations; returns the candidate that scored best on average
// (the lowest on a tie), or -1 when it cannot think here (no point to play the turn again from,
// or no thinking copy could be made): the caller then answers as greedy would. The n-th
// continuation of every candidate plays the same deal of the unseen cards, so the candidates
// are compared on equal luck. seed fixes the draws of every continuation; which copy plays which
// continuation changes nothing, so the result is the same for any number of copies.
// The level gives think, the turns each continuation plays beyond the question before it is
// judged by what each side holds (life, creatures, mana sources, cards in hand), and whether
// the opponent's hidden hand is dealt as DealInferredCards deals it.
int SearchCandidates(const Question& q, int count, const ComputerLevel& level, uint64_t seed);

// Maps the page the thinking copies share to hand out a round's continuations, once, before
// a game with the computer starts. Without it each copy plays a fixed share of every round.
void PrepareThinkingCopies();

// Thinking copies per search: jobs from 1, or 0 for the processors the affinity mask allows
// (at most kMaxThinkingJobs).
void SetThinkingJobs(int jobs);
int ThinkingJobs();

// True in a thinking copy.
bool InPlayout();

// The stream the players of a continuation draw from.
RandomStream& PlayoutStream();

// At the decision's question in a continuation: checks that the continuation stands where the
// decision was asked, deals the unseen cards anew and returns the candidate it plays; ends the
// continuation as failed when it does not stand there.
int EnterDecision(const Question& q);

// In a continuation, at the end of every turn: a finished game, or one past the depth bound,
// ends the continuation.
void PlayoutTurnEnded();

// Ends a continuation: judges the state for its owner.
[[noreturn]] void EndPlayout();

// Deals owner's unseen cards anew with stream: his own library's order, and the opponent's
// hand and library among themselves (the hand keeps its size). What it deals depends only on
// what owner can see, never on how the unseen cards actually lie.
void DealUnseenCards(int owner, RandomStream& stream);

// Deals as DealUnseenCards does, except that while what the opponent was seen to do tells of
// his hand (see inference.h), his hand is drawn in proportion to how well it explains that.
// Like DealUnseenCards, what it deals depends only on what owner can see.
void DealInferredCards(int owner, RandomStream& stream);

// Called as each search begins, before the decision's state is taken (the tests rearrange the
// unseen cards there).
void SetSearchWatcher(void (*watcher)());

// Searches so far that could not think and left the answer to greedy.
long SearchesFallenBack();

// Figures of the searches so far in this process: continuations played and the CPU time the
// copies used, in microseconds.
long PlayoutsPlayed();
long PlayoutMicroseconds();
