// The answers the rules accept at each kind of question: what the computer players choose from.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/decimal.h"
#include "core/question.h"
#include "rules/rules.h"

constexpr int kAnswerTextCapacity = 15;
constexpr int kMaxAnswers = 128;  // every number of a full deck, and 0

// One answer: a key (one byte) or the text of a line.
struct Answer {
  uint8_t length;
  char text[kAnswerTextCapacity];
};

struct AnswerList {
  int count;
  Answer items[kMaxAnswers];
};

// True when the question is read as a line (numbers, names), false for a key.
bool IsLineQuestion(QuestionKind kind);

// The answers are made and compared at every question a computer player meets, so these few
// are inline.
inline Answer KeyAnswer(char key) {
  Answer answer{};
  answer.length = 1;
  answer.text[0] = key;
  return answer;
}

inline Answer NumberAnswer(int number) {
  char digits[kIntTextCapacity];
  Answer answer{};
  answer.length = static_cast<uint8_t>(FormatInt(number, digits));
  std::memcpy(answer.text, digits, answer.length);
  return answer;
}

Answer TextAnswer(const char* text);

inline bool SameAnswer(const Answer& a, const Answer& b) {
  return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

inline bool HasAnswer(const AnswerList& list, const Answer& answer) {
  for (int i = 0; i < list.count; ++i) {
    if (SameAnswer(list.items[i], answer)) return true;
  }
  return false;
}

// The number a number answer stands for (0 for anything else).
int AnswerNumber(const Answer& answer);

// The answers the rules accept at question q in the present state. Where every answer would be
// refused (a target question with nothing to target), the one answer that leaves the question
// (0) is given. Keys that change nothing in the game (the listings, the flag switch, the pass
// refused with mana in the pool, combat damage on demand) are left out of the menu's answers.
// Questions the computer players never reach (file names) have no answers.
void LegalAnswers(const Question& q, AnswerList& out);

// Whether LegalAnswers(q) holds answer a, worked out for a alone where that is cheaper (the
// menu's one key, the one card a number finds) from the same tests.
bool AnswerOffered(const Question& q, const Answer& a);

// ---- The rules' lookups and predicates, as the answers and the plans ask them ----------------
// The card a number names among player 0's (flag) or player 1's cards, as FindChosenCard.
int PromptCard(bool flag, int number);
// The card of player p a typed number names at a card prompt, with the lookup of the prompt.
int CardByPromptNumber(bool flag, int p, int number);
// Numbers of the cards of side that are legal targets; returns the count.
int TargetNumbers(int side, bool sideFlag, uint8_t zones, int filter, int16_t* out, int capacity);

// The rules (rules/rules.h, which also gives LandPlayAllowed and TargetFits) under the names the
// computer players have called them by.
// Cards may be cast at sorcery speed by the player of flag now.
inline bool SorcerySpeed(bool flag) {
  return CastableAtSorcerySpeed(flag);
}
// Creature x of a may be blocked by creature k of b.
inline bool BlockableBy(int a, int x, int b, int k) {
  return MayBeBlockedBy(a, x, b, k);
}
// Card c of p may attack now.
inline bool AttackerReady(int p, int c) {
  return MayAttack(p, c);
}
// Card c of b may be placed as a blocker.
inline bool BlockerReady(int b, int c) {
  return MayBlock(b, c);
}
