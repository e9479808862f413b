// Timings of deck generation, listings and scripted sessions, with a signature of the final
// state of a fixed set of seeded sessions: a change meant to keep behaviour keeps it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/game_loop.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/zone_listing.h"
#include "deck/deck.h"

namespace {

uint64_t outputBytes;
void CountOutput(const char*, size_t length) {
  outputBytes += length;
}

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) {
  throw Ended{code};
}

// Runs body on the memory console with input; returns the exit code (-1: body returned).
template <typename Body>
int OnConsole(const std::string& input, Body body) {
  ConStartMemory(input.data(), input.size(), CountOutput, true);
  ConSetExitHook(ThrowEnded);
  try {
    body();
    ConFlush();
  } catch (const Ended& ended) {
    return ended.code;
  }
  return -1;
}

uint64_t Fnv(uint64_t hash, const void* bytes, size_t length) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 1099511628211ULL;
  return hash;
}

uint64_t StateHash() {
  uint64_t hash = 14695981039346656037ULL;
  uint8_t image[kDeckFileSize];
  for (int p = 0; p < 2; ++p) {
    EncodePlayerRecord(players[p], image);
    hash = Fnv(hash, image, sizeof image);
    hash = Fnv(hash, &deckPlans[p], sizeof deckPlans[p]);
  }
  return hash;
}

// Set-up keys for both players: a 60-card plan in three colours (two keys for the listing's
// pauses), kept, shuffled once, hand kept; then player 0's first turn, and player 1's turn up
// to its discard question, where the input ends.
std::string SessionScript() {
  std::string keys = "y";
  for (int p = 0; p < 2; ++p) keys += "\nx60\n24\n20\n6\n5\n5\n3\n1\n3\n5\nppyyn";
  return keys + "\n";
}

void BM_GenerateDeck(benchmark::State& state) {
  ResetGameState();
  SeedRandom(1);
  const std::string keys = "100\n40\n30\n10\n10\n10\n5\n1\n2\n3\n4\n5\n";
  for (auto _ : state) {
    OnConsole(keys, [] { GenerateDeck(0); });
    benchmark::DoNotOptimize(players[0].stats[1]);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GenerateDeck);

void BM_ListDeckAndZones(benchmark::State& state) {
  ResetGameState();
  SeedRandom(2);
  OnConsole("100\n40\n30\n10\n10\n10\n5\n1\n2\n3\n4\n5\n", [] { GenerateDeck(0); });
  for (auto _ : state) {
    OnConsole(std::string(64, 'n'), [] {
      ListDeck(0, false);
      for (int zone = ZONE_LIBRARY; zone <= ZONE_SIDEBOARD; ++zone) ListZone(true, 0, zone, 0);
    });
  }
}
BENCHMARK(BM_ListDeckAndZones);

void BM_ScriptedSession(benchmark::State& state) {
  const std::string keys = SessionScript();
  uint64_t signature = 0;
  for (auto _ : state) {
    signature = 14695981039346656037ULL;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      ResetGameState();
      SeedRandom(seed);
      OnConsole(keys, [] { RunSession(); });
      uint64_t h = StateHash();
      signature = Fnv(signature, &h, sizeof h);
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(signature));
  state.SetLabel(std::string("signature ") + text);
}
BENCHMARK(BM_ScriptedSession);

}  // namespace

BENCHMARK_MAIN();
