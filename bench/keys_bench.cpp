// Keys a person types in a whole game against the computer, the auto-pass in front of him: the
// person is stood in for by greedy, which answers every question put to it as someone who knows
// the game would, and each answer it gives where the auto-pass did not answer counts as the keys
// it takes (a key, or a line and its Enter), from the title to "Play Again? (Y/n)" with the set-up.
// Never a timed test: a figure, printed. Arguments: games (default 40), the computer's think
// (default 16) and the first seed (default 1).
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/question.h"
#include "core/random.h"
#include "game/game_loop.h"
#include "solo/auto_pass.h"
#include "solo/solo.h"
#include "support/memory_console.h"

namespace {

AnswerSource inner;  // the auto-pass, then the players
long keys;
long menusPassedByThemselves;

// The answers of the questions nobody owns: the title kept, Enter after a turn, no other game.
int KeyboardAnswer(const Question& q, bool line, uint8_t* out) {
  if (line) return 0;  // Enter
  out[0] = q.kind == QUESTION_TITLE ? 'y' : q.kind == QUESTION_PLAY_AGAIN ? 'n' : ' ';
  return 1;
}

AutoPassMode autoPassMode;

int CountingAnswer(bool line, uint8_t* out, int capacity) {
  int player = question.player;
  // The auto-pass's own rule, asked before it answers: such a menu takes no key.
  bool passes = autoPassMode == AUTO_PASS_YES && question.kind == QUESTION_MENU && player == 0 &&
                NothingToDo(question);
  int length = inner(line, out, capacity);
  if (passes) {
    ++menusPassedByThemselves;
    return length;
  }
  if (length < 0) {
    if (player != kKeyboardPlayer) return -1;
    length = KeyboardAnswer(question, line, out);
  } else if (player != 0) {
    return length;  // the computer's
  }
  keys += line ? length + 1 : 1;
  return length;
}

}  // namespace

int main(int argc, char** argv) {
  int games = argc > 1 ? atoi(argv[1]) : 40;
  int think = argc > 2 ? atoi(argv[2]) : 16;
  unsigned long firstSeed = argc > 3 ? strtoul(argv[3], nullptr, 10) : 1;
  for (AutoPassMode mode : {AUTO_PASS_YES, AUTO_PASS_NO}) {
    std::vector<long> perGame;
    long passed = 0;
    for (int g = 0; g < games; ++g) {
      keys = 0;
      menusPassedByThemselves = 0;
      ConsoleScript script;
      uint64_t seed = firstSeed + static_cast<uint64_t>(g);
      RunOnMemoryConsole(script, [&] {
        SeedRandom(seed);
        StartSolo(KIND_GREEDY, KIND_COMPUTER, false, think, seed);
        StartPersonSide(KIND_HUMAN, KIND_COMPUTER, mode, false);
        autoPassMode = mode;
        inner = ConAnswerSource();
        ConSetAnswerSource(CountingAnswer);
        RunSession();
      });
      ConSetAnswerSource(nullptr);
      perGame.push_back(keys);
      passed += menusPassedByThemselves;
    }
    std::sort(perGame.begin(), perGame.end());
    long total = 0;
    for (long k : perGame) total += k;
    std::printf(
        "auto-pass %-3s: %d games (seeds %lu..%lu, computer think %d): keys per game median %ld, "
        "mean %.1f, min %ld, max %ld; menus passed by themselves %.1f per game\n",
        mode == AUTO_PASS_YES ? "yes" : "no", games, firstSeed,
        firstSeed + static_cast<unsigned long>(games) - 1, think, perGame[perGame.size() / 2],
        static_cast<double>(total) / games, perGame.front(), perGame.back(),
        static_cast<double>(passed) / games);
  }
  return 0;
}
