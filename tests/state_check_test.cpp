// The checked build: a broken invariant ends the program at once, naming the fault and the
// step after which it was found.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "game/game_loop.h"
#include "support/session.h"

#ifdef NDEBUG
#error "the tests are built with assertions on"
#endif
#ifndef VELLUMAR_CHECKED
#error "the tests run the checked game"
#endif

namespace {

// Two players with a card each, numbered 1, in the library: a sound state.
void SoundState() {
  FreshGame();
  for (int p = 0; p < 2; ++p) {
    deckPlans[p].entry[PLAN_DECK_SIZE] = 1;
    PutCard(p, 1, 1, ZONE_LIBRARY, {ATTR_LAND, ATTR_FOREST});
    players[p].life = 20;
  }
}

TEST(CheckedBuildDeathTest, ASoundStatePassesTheCheck) {
  SoundState();
  CheckStateAfter("a sound step");
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(CheckedBuildDeathTest, ABrokenInvariantAbortsNamingTheFaultAndTheStep) {
  struct Case {
    void (*breakIt)();
    const char* fault;
  };
  const Case cases[] = {
      {[] { players[1].stats[1].number = 2; }, "display number outside 1..deck size"},
      {[] { players[0].zone[1] = 9; }, "zone code above 8"},
      {[] { SpellStack[1].slot = 2; }, "stack entries not contiguous from position 1"},
  };
  for (const Case& c : cases) {
    SoundState();
    c.breakIt();
    EXPECT_DEATH(CheckStateAfter("a test step"),
                 std::string("vellumar: game state fault after a test step: ") + c.fault);
  }
}

TEST(CheckedBuildDeathTest, TheTurnChecksTheStateAfterEveryPhase) {
  // A library card's tapped flag is no phase's business, so the fault outlives the BEGINNING
  // work and the check after that first phase finds it.
  SoundState();
  players[0].tapped[1] = 2;
  turnCounter = 2;
  EXPECT_DEATH(RunOnConsole("\n", [] { RunTurn(); }),
               "game state fault after BEGINNING: tapped flag not 0 or 1");
  // In a sound state the same turn runs to its end.
  SoundState();
  turnCounter = 2;
  std::string keys =
      "00"   // UPKEEP: both players pass
      "00"   // MAIN 1
      "00"   // ATTACK
      "00"   // MAIN 2
      "00"   // DISCARD
      "\n";  // the turn's closing Enter
  EXPECT_EQ(RunOnConsole(keys, [] { RunTurn(); }).exitCode, -1);
}

}  // namespace
