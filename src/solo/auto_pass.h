// The person's side of a game against the computer: the computer's hand kept from the screen,
// the menu passed on its own when the person has nothing to do, and the options that set them.
#pragma once

#include "core/question.h"
#include "solo/solo.h"

enum AutoPassMode : uint8_t {
  AUTO_PASS_DEFAULT,  // on in a game against the computer, off in hot-seat
  AUTO_PASS_NO,
  AUTO_PASS_YES,
};

// The longest pause after a watched turn --delay accepts, in milliseconds.
constexpr long kMostDelay = 60000;

// The lines that refuse a wrong value, before the value (the delay's with kMostDelay written out).
constexpr const char* kAutoPassProblem = "--auto-pass takes no or yes, not: ";
constexpr const char* kDelayProblem = "--delay takes milliseconds from 0 to 60000, not: ";

// The value of --auto-pass: "no" or "yes". False for anything else.
bool ParseAutoPass(const char* text, AutoPassMode* mode);
// The value of --delay: a whole number of milliseconds from 0 to kMostDelay.
bool ParseDelay(const char* text, int* milliseconds);

// Sets up the person's side once the solo players are started (StartSolo, and
// SoloReplaysAnswers for a replay): with one side a person and the other the computer, the
// computer's hand is hidden; the auto-pass answers for the people it is on, before the answer
// source installed so far. A replay holds the passes it gave, so it gives none of its own.
void StartPersonSide(PlayerKind kind0, PlayerKind kind1, AutoPassMode mode, bool replaying);

// True when the person asked at menu question q could do nothing but pass: no land to play, no
// card the pool and the untapped sources could pay for, no skill to use, no blocker to declare,
// no attacker in MAIN 1 or ATTACK (in UPKEEP MAIN 1 offers the attack again, in MAIN 2 it only
// taps), nothing of his own on the stack (the other player's entries resolve by a pass).
bool NothingToDo(const Question& q);
