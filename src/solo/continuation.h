// Continuations without a copy of the process each. The state of the game is global and fixed
// in size, but where a question is asked inside the turn lives on the call stack; so the point
// continuations start from is the start of the turn (or another point that says how the game
// runs on from there), and the position inside the turn is the input the game consumed since
// then. A continuation puts the state of that point back, plays the input again up to the
// decision's question (with the output muted), checks that it stands where the decision was
// asked, and plays on from there; it ends by a jump back to where it was started, so one
// thinking copy plays any number of continuations one after another.
#pragma once

#include <cstdint>

#include "core/question.h"

// Marks the state now as the point continuations start from; entry runs the game on from it
// (a continuation that returns from entry is judged there). The input kept so far is dropped.
void MarkRestartPoint(void (*entry)());

// Forgets the point, so no decision before the next mark is searched (a new game).
void ForgetRestartPoint();

// Keeps one input byte the game consumed since the point (the console's input watcher).
void KeepInputByte(uint8_t byte);

// Whether a decision now can be reached again from the point.
bool RestartPointHolds();

// Takes the state of the decision about to be searched, and its question.
void TakeDecision(const Question& q);

// In a thinking copy: plays one continuation from the point and returns the score it ended
// with, or failed when it ended with a negative score (it did not reach the decision).
int PlayContinuation(int failed);

// True while a continuation plays the kept input again.
bool ReplayingInput();

// The next kept answer for a read (a key, or a line without its end), or -1 when the kept input
// is spent: the read is the decision's.
int KeptAnswer(bool line, uint8_t* out, int capacity);

// At the decision's question in a continuation: true when q and the state are the decision's
// as far as its owner can see; the state is then put back exactly as it was at the decision.
bool StandsAtDecision(const Question& q, int owner);

// Ends the continuation under way with score (a jump back to PlayContinuation).
[[noreturn]] void EndContinuation(int score);
