// The auto-pass and the hidden hand. Whether a person could do anything at a menu is worked
// out by the rules the computer's legal answers and plans come from, so the two never differ.
#include "solo/auto_pass.h"

#include <cstring>

#include "core/console.h"
#include "core/game_state.h"
#include "core/option_words.h"
#include "core/question.h"
#include "core/seats.h"
#include "solo/answers.h"
#include "solo/plans.h"
#include "solo/search.h"

namespace {

bool autoPass[2];         // the menus of player p pass on their own when nothing can be done
AnswerSource nextSource;  // the answer source the auto-pass stands before
AnswerList menuKeys;      // scratch of one menu question
PlanList menuPlans;

// Keys that only pass on or make mana, which is nothing done in itself: mana is made for a
// card or a skill, and the plans find those with every untapped source.
bool OnlyPassesOrPays(const Answer& key) {
  return key.length == 1 &&
         (key.text[0] == '0' || key.text[0] == 'E' || key.text[0] == '4' || key.text[0] == '7');
}

int PassOrAnswer(bool line, uint8_t* out, int capacity) {
  const Question& q = question;
  if (!line && capacity > 0 && q.kind == QUESTION_MENU && q.player >= 0 && q.player <= 1 &&
      autoPass[q.player] && !InPlayout() && NothingToDo(q)) {
    question.kind = QUESTION_NONE;  // answered
    // A game taken up again reads the pass from its record, where it was given.
    int recorded = ConReplayInputLeft() ? ConReadInputByte() : -1;
    out[0] = recorded >= 0 ? static_cast<uint8_t>(recorded) : '0';
    ConGivenAnswerIsTyped();  // the screen shows it as a 0 typed at the keyboard
    return 1;
  }
  return nextSource != nullptr ? nextSource(line, out, capacity) : -1;
}

}  // namespace

bool ParseAutoPass(const char* text, AutoPassMode* mode) {
  bool yes = false;
  if (!ParseNoOrYes(text, &yes)) return false;
  *mode = yes ? AUTO_PASS_YES : AUTO_PASS_NO;
  return true;
}

bool ParseDelay(const char* text, int* milliseconds) {
  if (text == nullptr || *text == '\0') return false;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMostDelay) return false;
  }
  *milliseconds = static_cast<int>(value);
  return true;
}

// Whether the stack holds entries, all of them the other player's: passing lets them resolve,
// as S and T would.
bool OnlyOpponentsOnStack(int p) {
  bool any = false;
  for (const StackEntry& entry : SpellStack) {
    if (entry.slot == 0) continue;
    if ((entry.isPlayer0 == 1) == (p == 0)) return false;
    any = true;
  }
  return any;
}

// An attack declared now gains nothing: from UPKEEP, MAIN 1 offers it again; in MAIN 2 it
// only taps the attackers.
bool AttackWaits() {
  return currentPhase == PHASE_UPKEEP || currentPhase == PHASE_MAIN2;
}

bool NothingToDo(const Question& q) {
  LegalAnswers(q, menuKeys);
  bool resolvesByPassing = OnlyOpponentsOnStack(q.player);
  bool attackWaits = AttackWaits();
  for (int i = 0; i < menuKeys.count; ++i) {
    const Answer& key = menuKeys.items[i];
    if (OnlyPassesOrPays(key)) continue;
    char k = key.length == 1 ? key.text[0] : '\0';
    if (resolvesByPassing && (k == 'S' || k == 'T')) continue;
    if (attackWaits && k == '8') continue;
    return false;  // a land, a cast, combat, the person's own entries on the stack
  }
  // Casts the pool and the untapped sources pay for, and skills that do something.
  MenuPlans(q, menuKeys, menuPlans);
  for (int i = 0; i < menuPlans.count; ++i) {
    PlanKind kind = menuPlans.items[i].kind;
    if (kind == PLAN_PASS || (attackWaits && kind == PLAN_ATTACK)) continue;
    return false;
  }
  return true;
}

void StartPersonSide(PlayerKind kind0, PlayerKind kind1, AutoPassMode mode, bool replaying) {
  const PlayerKind kinds[2] = {kind0, kind1};
  bool againstComputer = (kind0 == KIND_HUMAN) != (kind1 == KIND_HUMAN);
  bool on = mode == AUTO_PASS_YES || (mode == AUTO_PASS_DEFAULT && againstComputer);
  bool anyOn = false;
  bool watching = kind0 != KIND_HUMAN && kind1 != KIND_HUMAN;
  if (againstComputer) {
    SetSeats(kind0 == KIND_HUMAN ? SEATS_COMPUTER_1 : SEATS_COMPUTER_0);
  } else if (watching) {
    SetSeats(SEATS_WATCHING);
  } else if (Seats().mode != SEATS_TWO_SCREENS && Seats().mode != SEATS_REPLAY) {
    SetSeats(SEATS_HOT_SEAT);  // two people: at one screen unless seated at two
  }
  for (int p = 0; p < 2; ++p) {
    bool person = kinds[p] == KIND_HUMAN;
    autoPass[p] = person && on && !replaying;
    anyOn = anyOn || autoPass[p];
  }
  AnswerSource current = ConAnswerSource();
  if (current != PassOrAnswer) nextSource = current;  // set up again: stays before the same
  ConSetAnswerSource(anyOn ? PassOrAnswer : nextSource);
}
