// Long stretches of play on generated decks, driven by seeded random keys: every menu action
// and every resolution is followed by the whole-state check of the checked build, which
// aborts the test on the first broken invariant.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/game_state.h"
#include "game/game_loop.h"
#include "support/session.h"

namespace {

// Random actions: a menu key, and for the keys that ask for cards a few typed numbers within
// the deck, ended by 0. No quit key and no "y", which would end the program at a pause.
std::string RandomPlay(unsigned seed, int actions) {
  const std::string menuKeys = "0000333555666777412389ESTCP ";
  std::mt19937 pick(seed);
  std::string script;
  for (int i = 0; i < actions; ++i) {
    char key = menuKeys[pick() % menuKeys.size()];
    script += key;
    if (key == '3') script += std::to_string(1 + pick() % 25) + "\n";
    if (key >= '4' && key <= '9') {
      for (int n = pick() % 8; n >= 0; --n) script += std::to_string(1 + pick() % 25) + "\n";
      script += "0\n";
    }
  }
  return script;
}

TEST(PlaySession, RandomPlayKeepsTheStateSound) {
  int permanents = 0, resolutions = 0, turns = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    ScratchFolder folder;
    FreshGame(seed);
    // Title; both players: default name, a generated deck from the kept plan in one colour,
    // shuffle confirmed, hand kept; then random play until the input runs out.
    std::string keys = StartAndSetUpBothPlayers() + RandomPlay(seed, 4000);
    SessionResult r = RunOnConsole(keys, [] { RunSession(); });
    // The input runs out (1), or a game ends and the players decline another (0).
    EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 0) << "seed " << seed << ": " << r.exitCode;
    EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
    for (size_t at = r.output.find(" come in to play. "); at != std::string::npos;
         at = r.output.find(" come in to play. ", at + 1))
      ++permanents;
    for (size_t at = r.output.find("[Stack resolve]="); at != std::string::npos;
         at = r.output.find("[Stack resolve]=", at + 1))
      ++resolutions;
    for (size_t at = r.output.find("-[ENDING]"); at != std::string::npos;
         at = r.output.find("-[ENDING]", at + 1))
      ++turns;
  }
  // The keys reach deep enough to matter: creatures and artifacts entered play, entries
  // resolved and turns ended.
  EXPECT_GT(permanents, 0);
  EXPECT_GT(resolutions, permanents);
  EXPECT_GT(turns, 12);
}

}  // namespace
