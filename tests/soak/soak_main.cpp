// The long soak: SOAK_SESSIONS sessions (default 1000) from SOAK_SEED (default 1), each in a
// child process of this sanitized, checked build, SOAK_JOBS at a time (default: one a core).
// SOAK_DECKS names a folder of deck files (fuzzed ones, say) whose accepted files every session
// finds under the names it loads. Every session is recorded and replayed.
// Prints the figures; any finding fails the run and leaves its replay file in SOAK_DIR (default:
// the current folder), to be played with `vellumar --replay FILE` in an empty folder.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/soak_driver.h"

namespace {
long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return (end != nullptr && *end == '\0' && value >= 0) ? value : fallback;
}
}  // namespace

int main() {
  long sessions = EnvNumber("SOAK_SESSIONS", 1000);
  long seed = EnvNumber("SOAK_SEED", 1);
  const char* folder = std::getenv("SOAK_DIR");
  auto start = std::chrono::steady_clock::now();
  long jobs = EnvNumber("SOAK_JOBS", sysconf(_SC_NPROCESSORS_ONLN));
  const char* decks = std::getenv("SOAK_DECKS");
  SoakFigures f = RunSoak(static_cast<uint64_t>(seed), sessions, folder ? folder : ".",
                          static_cast<int>(jobs), decks ? decks : "");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("soak: %ld sessions from seed %ld in %.1f s\n", f.sessions, seed, seconds);
  std::printf("  games finished      %ld\n", f.games);
  std::printf("  turns               %ld\n", f.turns);
  std::printf("  stack entries       %ld (in %ld sessions)\n", f.pushes, f.sessionsWithStack);
  std::printf("  combats             %ld (in %ld sessions)\n", f.combats, f.sessionsWithCombat);
  std::printf("  with the computer   %ld\n", f.withComputer);
  std::printf("  deck files loaded   %ld\n", f.deckLoads);
  std::printf("  replayed, same      %ld\n", f.replayed);
  std::printf("  findings            %ld\n", f.findings);
  if (f.findings > 0) std::printf("  first finding       %s\n", f.firstFinding.c_str());
  return f.findings == 0 ? 0 : 1;
}
