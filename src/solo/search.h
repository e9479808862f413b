// The computer's search: each continuation of the game is played to its end (or a depth bound)
// in a forked copy of the whole process, with the real rules and the output muted. The copy is
// exact, because the whole state of the game is global and fixed in size; it reports how the
// game went through a pipe and ends without flushing anything.
#pragma once

#include <cstdint>

#include "core/random.h"

// Turns a continuation plays beyond the question before it is judged by what each side holds
// (life, creatures, cards in hand, mana sources). Short continuations judged so tell the
// choices apart better than long ones judged by life alone, and cost about as much: forking
// the copy is most of a continuation's price.
constexpr int kPlayoutTurns = 6;

// Plays about think continuations (at least one per candidate) for player owner among count
// candidates, in rounds that each drop the worse half of the candidates still in, so the
// best choices get the most continuations; returns the candidate that scored best on average
// (the lowest on a tie). The n-th continuation of every candidate plays the same deal of the
// unseen cards, so the candidates are compared on equal luck. In a continuation's copy it returns
// at once with the candidate that copy plays; then InPlayout() is true. seed fixes the draws of
// every continuation; the state's hidden cards (the opponent's hand, both libraries' order) are
// dealt anew in each from what owner could see.
int SearchCandidates(int owner, int count, int think, uint64_t seed);

// True in a continuation's copy.
bool InPlayout();

// The stream the players of a continuation draw from.
RandomStream& PlayoutStream();

// In a continuation, at the end of every turn: a finished game, or one past the depth bound,
// ends the continuation.
void PlayoutTurnEnded();

// Ends a continuation: reports the result for its owner and leaves the copy.
[[noreturn]] void EndPlayout();

// Deals owner's unseen cards anew with stream: his own library's order, and the opponent's
// hand and library among themselves (the hand keeps its size). What it deals depends only on
// what owner can see, never on how the unseen cards actually lie.
void DealUnseenCards(int owner, RandomStream& stream);

// Figures of the searches so far in this process: continuations played and the CPU time the
// copies used, in microseconds.
long PlayoutsPlayed();
long PlayoutMicroseconds();
