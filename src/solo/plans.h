// What a player can do from the action menu, each as the whole run of answers that does it:
// tapping what pays, the menu key, the card, its target, and the 0 that leaves the prompt.
#pragma once

#include <cstdint>

#include "solo/answers.h"

// A run of answers, each for the kind of question it is meant for.
constexpr int kScriptCapacity = 40;
struct ScriptStep {
  QuestionKind kind;
  Answer answer;
};
struct Script {
  int count;
  int next;  // the step to give next
  ScriptStep steps[kScriptCapacity];
};

enum PlanKind : uint8_t { PLAN_PASS, PLAN_LAND, PLAN_CAST, PLAN_SKILL, PLAN_ATTACK, PLAN_BLOCK };

struct Plan {
  PlanKind kind;
  int16_t card;    // the land played, the card cast, the permanent whose skill is used
  int8_t side;     // the player whose card is the target, -1 for none
  int16_t target;  // the target card's index, 0 for none
  int16_t cost;    // the card's total cost
  Script script;
};

constexpr int kMaxPlans = 48;
struct PlanList {
  int count;
  Plan items[kMaxPlans];
};

// Every plan open to the player asked at menu question q, whose legal keys are keys: passing
// first, then lands (one per kind of land), casts with each target, skills that go on the
// stack, attacking and blocking.
void MenuPlans(const Question& q, const AnswerList& keys, PlanList& out);

// A script of one answer.
void OneStepScript(Script& script, QuestionKind kind, const Answer& answer);
