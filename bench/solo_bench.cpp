// Figures of the solo players, never timed tests: headless random-against-random games per
// CPU-second, and the computer's strength over seeded games against random and greedy, with
// the hardware-independent decision counts. Run by `make bench-solo`; arguments: the number of
// strength games per opponent (default 1000) and the computer's --think (default the game's).
#include <stdlib.h>

#include <cstdio>

#include "core/console.h"
#include "session_signature.h"
#include "solo/solo.h"

namespace {

void Report(const char* title, const SelfPlayTable& t) {
  std::printf("%s\n", title);
  for (int i = 0; i < 2; ++i)
    std::printf("  %-8s wins %6ld  decisions %8ld (%.1f per game)  %.2f ms per decision\n",
                PlayerKindName(t.kinds[i]), t.wins[i], t.decisions[i],
                t.games > 0 ? static_cast<double>(t.decisions[i]) / static_cast<double>(t.games) : 0,
                t.decisions[i] > 0 ? static_cast<double>(t.thinkMicros[i]) / 1000.0 /
                                         static_cast<double>(t.decisions[i])
                                   : 0);
  std::printf("  games %ld, draws %ld, average turns %.1f, continuations %ld\n", t.games, t.draws,
              t.games > 0 ? static_cast<double>(t.turns) / static_cast<double>(t.games) : 0,
              t.playouts);
  if (t.playouts > 0 && t.decisions[0] > 0) {
    double decisions = static_cast<double>(t.decisions[0]);
    std::printf("  %.1f continuations and %.1f CPU ms of them per decision of A\n",
                static_cast<double>(t.playouts) / decisions,
                static_cast<double>(t.playoutMicros) / 1000.0 / decisions);
  }
  std::printf("  %.1f games per second, %.1f per CPU-second\n",
              t.seconds > 0 ? static_cast<double>(t.games) / t.seconds : 0,
              t.cpuSeconds > 0 ? static_cast<double>(t.games) / t.cpuSeconds : 0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long strengthGames = argc > 1 ? atol(argv[1]) : 1000;
  int think = argc > 2 ? atoi(argv[2]) : kDefaultThink;
  ConStartMemory(nullptr, 0, nullptr, false);
  std::printf("signature %s\n", SignatureText(ScriptedSessionSignature()).c_str());

  SelfPlayTable speed = RunSelfPlay(20000, KIND_RANDOM, KIND_RANDOM, 1, think);
  Report("random against random, muted, one core", speed);

  const PlayerKind opponents[] = {KIND_RANDOM, KIND_GREEDY};
  for (PlayerKind opponent : opponents) {
    SelfPlayTable t = RunSelfPlay(strengthGames, KIND_COMPUTER, opponent, 2024, think);
    char title[96];
    std::snprintf(title, sizeof title, "computer (think %d) against %s, sides alternating", think,
                  PlayerKindName(opponent));
    Report(title, t);
    std::printf("  computer won %.1f%% of the games\n",
                t.games > 0 ? 100.0 * static_cast<double>(t.wins[0]) / static_cast<double>(t.games)
                            : 0);
  }
  return 0;
}
