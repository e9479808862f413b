// Timings of deck generation, listings and scripted sessions, with the signature of those
// sessions (session_signature.h): a change meant to keep behaviour keeps it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/zone_listing.h"
#include "deck/deck.h"
#include "session_signature.h"
#include "support/memory_console.h"

namespace {

uint64_t outputBytes;
void CountOutput(const char*, size_t length) {
  outputBytes += length;
}

// Runs body on the memory console, in colour, with input; returns the exit code
// (kBodyReturned: body returned).
template <typename Body>
int OnConsole(const std::string& input, Body body) {
  ConsoleScript script;
  script.input = input.data();
  script.length = input.size();
  script.sink = CountOutput;
  script.colour = true;
  return RunOnMemoryConsole(script, body);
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
  uint64_t signature = 0;
  for (auto _ : state) signature = ScriptedSessionSignature();
  state.SetLabel("signature " + SignatureText(signature));
}
BENCHMARK(BM_ScriptedSession);

}  // namespace

BENCHMARK_MAIN();
