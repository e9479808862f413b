// Faults found by trying the game as a hostile deck file and a careless user would, each kept
// here with the case that showed it.
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

// A loaded plan may hold counts the dialogue never produces. Whether the player keeps it or
// types a new one (Enchanted and Enchantment keep the loaded counts), generation must end with
// a whole deck.
TEST(Hardening, GenerationEndsForPlansNoDialogueMakes) {
  struct Case {
    const char* what;
    DeckPlan plan;
    std::string keys;
  } cases[] = {
      {"kept plan whose land correction would wrap",
       {{60, 20, 10, -100, 0, 0, 0, 0}},
       "0\n"       // keep the plan shown
       "1\n1\n"},  // one colour: white
      {"typed plan beside two hostile counts",
       {{60, 20, 10, -100, -100, 0, 0, 0}},
       "60\n"                // deck size
       "20\n20\n10\n5\n5\n"  // lands, creatures, artifacts, sorceries, instants
       "2\n3\n4\n"},         // two colours: black, red
      {"no count left for any type", {{40, -5, -5, -5, -5, -5, -5, 0}}, "0\n1\n5\n"},
  };
  for (const Case& c : cases) {
    FreshGame(5);
    deckPlans[0] = c.plan;
    SessionResult r = RunOnConsole(c.keys, [] { GenerateDeck(0); });
    EXPECT_EQ(r.exitCode, -1) << c.what;
    int size = DeckSize(0);
    for (int card = 1; card <= size; ++card) {
      EXPECT_EQ(players[0].stats[card].number, card) << c.what;
      EXPECT_NE(FirstCardType(0, card), 0) << c.what << " card " << card;
    }
  }
}

}  // namespace
