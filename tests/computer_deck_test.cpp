// The computer's deck in front of a person: a plan drawn anew each game, or a deck file.
#include "solo/computer_deck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "core/random.h"
#include "support/process.h"
#include "support/session.h"

namespace {

// Every drawn plan is one the plan dialogue accepts as asked: each count within the room the
// counts before it leave, the counts filling the deck, different colours; and the draws reach
// both sizes and every colour count.
TEST(ComputerDeck, DrawnPlansAreSensibleAndVary) {
  std::set<int> sizes, colourCounts;
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    RandomStream draws;
    SeedStream(draws, seed);
    DrawnPlan plan = DrawPlan(draws);
    ASSERT_TRUE(plan.size == 25 || plan.size == 60) << seed;
    int room = plan.size;
    for (int8_t count : plan.counts) {
      ASSERT_GE(count, 0) << seed;
      ASSERT_LE(count, room) << seed;
      room -= count;
    }
    EXPECT_EQ(room, 0) << seed;
    int lands = plan.counts[0];
    EXPECT_GE(lands * 100, plan.size * 34) << seed;  // about 40% lands
    EXPECT_LE(lands * 100, plan.size * 46) << seed;
    EXPECT_GE(plan.counts[1], plan.size / 5) << seed;  // creatures to play
    ASSERT_GE(plan.colourCount, 1);
    ASSERT_LE(plan.colourCount, kMostPlanColours);
    std::set<int> colours(plan.colours, plan.colours + plan.colourCount);
    EXPECT_EQ(static_cast<int>(colours.size()), plan.colourCount) << seed;
    EXPECT_GE(*colours.begin(), 1);
    EXPECT_LE(*colours.rbegin(), 5);
    sizes.insert(plan.size);
    colourCounts.insert(plan.colourCount);
  }
  EXPECT_EQ(sizes, (std::set<int>{25, 60}));
  EXPECT_EQ(colourCounts, (std::set<int>{1, 2, 3}));
}

// Alice's deck is saved at her set-up of a hot-seat game, then given to the computer.
void SaveAlicesDeck() {
  ProcessResult saved = RunGame({"--seed=5", "--color=never"}, "yAlice\ny0\n1\n1\nS1alice.dec\n");
  ASSERT_EQ(saved.status, 1) << saved.errors;
  ASSERT_TRUE(std::ifstream("alice.dec").good());
}

TEST(ComputerDeck, TheComputerLoadsTheDeckFileGiven) {
  ScratchFolder folder;
  SaveAlicesDeck();
  // Bob sets up and keeps his hand; the computer (player 1) loads its deck from the file.
  const std::string keys = "yBob\ny0\n1\n2\nyyn";
  ProcessResult r =
      RunGame({"--seed=9", "--color=never", "--computer=1", "--computer-deck=alice.dec"}, keys);
  EXPECT_EQ(r.errors, "");
  EXPECT_NE(r.output.find("Are Computer new Deck ok? (Y/n) (L)oad\nL\n"
                          "Player 1 or 2 load deck? or (Q)uit 2\nfilename to load deck:\n"
                          "alice.dec\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Are  Alice Shuffle ok? (Y/n)"), std::string::npos);
  // Without the option the computer plans a deck of its own, asked as a person is.
  ProcessResult own = RunGame({"--seed=9", "--color=never", "--computer=1"}, keys);
  EXPECT_NE(own.output.find("Are Computer new Deck ok? (Y/n) (L)oad\nY\n"), std::string::npos);
  EXPECT_EQ(own.output.find("alice.dec"), std::string::npos);
}

TEST(ComputerDeck, AFileThatCannotBePlayedIsRefusedBeforeTheGame) {
  ScratchFolder folder;
  std::ofstream("short.dec") << "not a deck";
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--computer-deck=short.dec"},
       "vellumar: --computer-deck is the deck of the computer in a game with --computer or "
       "--players\n"},
      {{"--self-play=2", "--computer-deck=short.dec"},
       "vellumar: --computer-deck is the deck of the computer in a game with --computer or "
       "--players\n"},
      {{"--computer=1", "--computer-deck=none.dec"},
       "Cannot load deck file 'none.dec': it does not exist.\n"},
      {{"--computer=1", "--computer-deck=short.dec"},
       "Cannot load deck file 'short.dec': it is 10 bytes, a deck file is 6391.\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "y");
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.output, "") << c.error;
    EXPECT_EQ(r.errors, c.error);
  }
}

}  // namespace
