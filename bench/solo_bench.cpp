// Figures of the solo players, never timed tests: headless random-against-random games per
// CPU-second, the computer's continuations per CPU-second, and its strength over seeded games
// (sides alternating who starts), each win rate with its 95% interval (Wilson). Run by
// `make bench-solo`; arguments: the number of strength games per match (default 400), the
// computer's --think (default the normal level's) and the thinking copies (default: the
// affinity mask's, at most 16).
//
// Matches: against random; against greedy (plain, and --paired so the luck of the deal cancels
// out); think 512 against 128; hard against normal. The decision time is wall-clock per
// decision of the computer, with the copies the run allows.
//
// Figures of one run (8 copies pinned with taskset on a shared 15-core machine, load 15-20):
//   against random, think 256         400 games  100.0% [99.0-100.0]
//   against greedy, think 256         400 games   69.8% [65.1-74.0]
//   against greedy, paired            400 games   66.5% [61.7-70.9]; of 200 deals the computer
//                                     won 67 from both seats, greedy none, 133 went to the seat
//   think 512 against 128, paired     200 games   52.0% [45.1-58.8]; 83 of 100 deals to the seat
//   hard against normal, paired       100 games   51.0% [41.3-60.6]; 45 of 50 deals to the seat
//   continuations per CPU-second of the copies: 7600-9200 (the forked copy per continuation
//   before managed about 2400 in the same run on one core); after the later speed work and the
//   shared counter, 19-22k at think 2048, flat from 1 to 8 copies
// The deal decides most games between players of this kind. Measured on the same 200 paired
// games against greedy (seed 81000), with the measuring build (cmake -DVELLUMAR_SEES_ALL=ON:
// a search of think 1024 or more sees every hidden card and the real draws):
//   honest, think 256 (normal)      68.5% [61.8-74.5]   deals won from both seats 38, greedy 1
//   honest, think 1024              72.0% [65.4-77.8]                             44, greedy 0
//   honest, think 4096              70.5% [63.8-76.4]                             41, greedy 0
//   sees all, think 1024            74.5% [68.0-80.0]                             49, greedy 0
//   sees all, think 4096            79.0% [72.8-84.1]                             58, greedy 0
// and on 200 paired games between computers (seed 83000; 82000 for the last):
//   honest think 512 against 128    52.5% [45.6-59.3]   deals 12 against 5, 83 to the seat
//   sees all, think 4096 against honest 128  50.0% [43.1-56.9]  deals 8 against 6, 86 to the seat
//   think 2048 with a 10-turn cut against normal  54.5% [47.6-61.3]  deals 12 against 3
// So the honest search stops gaining past think 1024 while the cheat goes on (what it cannot see
// of the hidden cards, dealt anew uniformly, caps it, not the effort), and even the cheat with
// sixteen times the default thought stays below 85%: in two deals in five greedy's seat wins
// whoever plays the other. Between two computers the seat decides nearly every deal: a cheat with
// 32 times the thought does not beat think 128.
#include <stdlib.h>

#include <cstdio>

#include "core/console.h"
#include "session_signature.h"
#include "solo/options.h"
#include "solo/search.h"
#include "solo/solo.h"

namespace {

void Report(const char* title, const SelfPlayTable& t) {
  std::printf("%s\n", title);
  for (int i = 0; i < 2; ++i) {
    WinInterval w = WinRateInterval(t.wins[i], t.games);
    std::printf(
        "  %-8s wins %6ld  %5.1f%% [%.1f-%.1f]  decisions %8ld (%.1f per game)  %.2f ms "
        "per decision\n",
        PlayerKindName(t.kinds[i]), t.wins[i],
        t.games > 0 ? 100.0 * static_cast<double>(t.wins[i]) / static_cast<double>(t.games) : 0,
        w.low, w.high, t.decisions[i],
        t.games > 0 ? static_cast<double>(t.decisions[i]) / static_cast<double>(t.games) : 0,
        t.decisions[i] > 0
            ? static_cast<double>(t.thinkMicros[i]) / 1000.0 / static_cast<double>(t.decisions[i])
            : 0);
  }
  std::printf("  games %ld, draws %ld, average turns %.1f, continuations %ld\n", t.games, t.draws,
              t.games > 0 ? static_cast<double>(t.turns) / static_cast<double>(t.games) : 0,
              t.playouts);
  if (t.paired) {
    long pairs = t.games / 2;
    std::printf(
        "  deals (pairs of games, seats swapped) %ld: won from both seats by %s %ld, by %s "
        "%ld, split %ld\n",
        pairs, PlayerKindName(t.kinds[0]), t.pairsWon[0], PlayerKindName(t.kinds[1]), t.pairsWon[1],
        pairs - t.pairsWon[0] - t.pairsWon[1]);
  }
  if (t.playouts > 0 && t.playoutMicros > 0) {
    std::printf("  %.0f continuations per CPU-second of the thinking copies\n",
                static_cast<double>(t.playouts) * 1e6 / static_cast<double>(t.playoutMicros));
  }
  std::printf("  %.1f games per second, %.1f per CPU-second\n",
              t.seconds > 0 ? static_cast<double>(t.games) / t.seconds : 0,
              t.cpuSeconds > 0 ? static_cast<double>(t.games) / t.cpuSeconds : 0);
  std::fflush(stdout);
}

SelfPlayTable Match(long games, PlayerKind a, PlayerKind b, const ComputerLevel& levelA,
                    const ComputerLevel& levelB, bool paired, uint64_t seed) {
  return RunSelfPlayWith(SelfPlaySettings{games, {a, b}, {levelA, levelB}, seed, paired});
}

// The normal level with another think.
ComputerLevel Thinking(int think) {
  ComputerLevel level = kNormalLevel;
  level.think = think;
  return level;
}

}  // namespace

int main(int argc, char** argv) {
  long games = argc > 1 ? atol(argv[1]) : 400;
  int think = argc > 2 ? atoi(argv[2]) : kDefaultThink;
  if (argc > 3) SetThinkingJobs(atoi(argv[3]));
  ConStartMemory(nullptr, 0, nullptr, false);
  std::printf("signature %s\n", SignatureText(ScriptedSessionSignature()).c_str());
  std::printf("thinking copies %d\n", ThinkingJobs());

  Report("random against random, muted, one core",
         RunSelfPlay(20000, KIND_RANDOM, KIND_RANDOM, 1, 1));

  char title[128];
  std::snprintf(title, sizeof title, "computer (think %d) against random", think);
  Report(title,
         Match(games, KIND_COMPUTER, KIND_RANDOM, Thinking(think), Thinking(think), false, 2024));
  std::snprintf(title, sizeof title, "computer (think %d) against greedy", think);
  Report(title,
         Match(games, KIND_COMPUTER, KIND_GREEDY, Thinking(think), Thinking(think), false, 2025));
  std::snprintf(title, sizeof title, "computer (think %d) against greedy, paired deals", think);
  Report(title,
         Match(games, KIND_COMPUTER, KIND_GREEDY, Thinking(think), Thinking(think), true, 2026));
  Report("computer think 512 (A) against think 128 (B), paired deals",
         Match(games / 2, KIND_COMPUTER, KIND_COMPUTER, Thinking(512), Thinking(128), true, 2027));
  std::snprintf(title, sizeof title, "hard (think %d) against normal (think %d), paired deals",
                kHardLevel.think, kNormalLevel.think);
  Report(title,
         Match(games / 4, KIND_COMPUTER, KIND_COMPUTER, kHardLevel, kNormalLevel, true, 2028));
  return 0;
}
