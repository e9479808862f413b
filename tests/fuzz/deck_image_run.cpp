#include "deck_image_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/game_state.h"
#include "core/zone_listing.h"
#include "deck/deck.h"
#include "support/memory_console.h"

namespace {

// Enough "n" answers for every pause of every listing below; should they run out, the end of
// input ends the listing like a quit would, which is just as good a path to take.
constexpr size_t kPauseKeys = 1024;
constexpr int kReservedOffset = 5477;  // the one byte of the image the game never reads
constexpr const char* kRefusalStart = "Cannot load deck file 'fuzz input': ";
char pauseKeys[kPauseKeys];

size_t written;
void CountOutput(const char*, size_t length) {
  written += length;
}

[[noreturn]] void Fail(const char* what) {
  ConSetExitHook(nullptr);
  std::fprintf(stderr, "deck image check failed: %s\n", what);
  std::abort();
}

// Runs body on the in-memory console with keys first, then "n" for every pause; a Shutdown
// inside it unwinds back here.
void OnConsole(void (*body)(), bool colour, const char* keys = "") {
  std::memset(pauseKeys, 'n', sizeof pauseKeys);
  std::memcpy(pauseKeys, keys, std::strlen(keys));
  ConsoleScript script;
  script.input = pauseKeys;
  script.length = sizeof pauseKeys;
  script.sink = CountOutput;
  script.colour = colour;
  RunOnMemoryConsole(script, body);
}

void ListEverything() {
  ListDeck(0, true);
  ListDeck(0, false);
  for (int zone = 0; zone <= kLastZone; ++zone) ListZone(true, 0, zone, 0);
  // The menu's P and E keys list a player's cards with the other player's numbers.
  for (int zone = 0; zone <= kLastZone; ++zone) ListZone(false, 0, zone, 0);
  ListZone(true, 0, ZONE_PLAY, ATTR_CREATURE);
  ListZone(true, 0, ZONE_HAND, ATTR_LAND);
}

// What set-up does next with a loaded deck: the shuffle, the deal and the hand listing.
void Deal() {
  DealOpeningHand(true, 0);
}

// A new deck from the loaded plan, as its player gets at the next deck question.
void GenerateFromPlan() {
  GenerateDeck(0);
}

}  // namespace

void RunDeckImage(const uint8_t* data, size_t size) {
  ResetGameState();
  char reason[640];
  reason[0] = 'x';
  bool accepted = CheckDeckImage(data, size, "fuzz input", reason, sizeof reason);
  if (accepted != (reason[0] == '\0')) Fail("a refusal must give its reason, an acceptance none");
  if (!accepted) {
    if (std::strncmp(reason, kRefusalStart, std::strlen(kRefusalStart)) != 0)
      Fail("a refusal names the file first");
    return;
  }

  DecodePlayerRecord(data, players[0]);
  deckPlans[0] = players[0].savedPlan;
  uint8_t again[kDeckFileSize];
  EncodePlayerRecord(players[0], again);
  if (std::memcmp(again, data, kDeckFileSize) != 0) Fail("the record does not round-trip");

  // Colour on or off as the reserved byte says, so both writers get their share of inputs.
  bool colour = (data[kReservedOffset] & 1) != 0;
  OnConsole(ListEverything, colour);

  for (int n = -130; n <= 130; ++n) {
    int c = FindCardByNumber(true, static_cast<int16_t>(n));
    if (c < 0 || c > kMaxCards) Fail("a number lookup gave no card index");
    if (c != 0 && players[0].stats[c].number != n) Fail("a number lookup found the wrong card");
  }
  HoldsDeck(0);
  GameStateFault();

  // The shuffle is accepted and the first hand kept.
  OnConsole(Deal, colour, "Yn");
  HoldsDeck(0);

  // Whatever plan a file the load accepts holds, a deck made from it is whole, and is dealt.
  OnConsole(GenerateFromPlan, colour,
            "0\n"       // keep the loaded plan
            "1\n1\n");  // one colour: white
  if (!HoldsDeck(0)) Fail("a deck made from a loaded plan is not whole");
  OnConsole(Deal, colour, "Yn");
}
