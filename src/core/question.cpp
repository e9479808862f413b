// The question being asked, and who was asked last.
#include "core/question.h"

Question question;

namespace {

int8_t lastPlayer = kKeyboardPlayer;  // the player asked last, who answers a listing's pause

}  // namespace

Question& Ask(QuestionKind kind, int player, bool flag) {
  question = Question{};
  question.kind = kind;
  question.player = static_cast<int8_t>(player);
  question.flag = flag;
  question.side = static_cast<int8_t>(player);
  question.sideFlag = flag;
  question.nextSide = -1;
  if (player != kKeyboardPlayer) lastPlayer = static_cast<int8_t>(player);
  return question;
}

void AskPause(QuestionKind kind) {
  int player = lastPlayer;
  Ask(kind, player, player == 0);
}

void ActFor(int player) {
  lastPlayer = static_cast<int8_t>(player);
}

int LastAsked() {
  return lastPlayer;
}
