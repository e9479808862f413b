// The computer's options: how hard it thinks (--think, --level), how many thinking copies it
// uses (--jobs), and paired deals of --self-play (--paired). Each parser checks its value and
// says nothing; on false the caller writes the option's error line (the text below) and stops.
#pragma once

#include "solo/solo.h"

// Continuations per decision that --think accepts at most.
constexpr int kMostThink = 100000;

// --think=N for both players, --think=A,B for players 0 and 1 (or the sides A and B of
// --self-play); each from 1 to kMostThink.
bool ParseThinkOption(const char* text, int think[2]);
constexpr const char* kThinkError =
    "--think needs a whole number of continuations from 1 to 100000, or two of them as A,B, "
    "not: ";

// --level=easy|normal|hard: the level of both players (kEasyLevel, kNormalLevel, kHardLevel);
// --level=A,B: of players 0 and 1 (or of the sides A and B of --self-play), as --think=A,B.
bool ParseLevelOption(const char* text, ComputerLevel levels[2]);
constexpr const char* kLevelError =
    "--level takes easy, normal or hard, or two of them as A,B, not: ";

// --jobs=N: thinking copies from 1 to kMaxThinkingJobs.
bool ParseJobsOption(const char* text, int* jobs);
constexpr const char* kJobsError =
    "--jobs needs a whole number of thinking copies from 1 to 16, not: ";
