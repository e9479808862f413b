// Whole turns and a whole game through the game loop: the menu exchange, casting and the
// stack, the effect families, the state check, combat and mana burn working together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_loop.h"
#include "core/game_state.h"
#include "stack/stack.h"
#include "support/play_fixtures.h"
#include "support/process.h"
#include "support/session.h"

namespace {

// Keys of one step each, joined: each string answers one menu, one prompt or one question.
std::string Keys(const std::vector<std::string>& steps) {
  std::string keys;
  for (const std::string& step : steps) keys += step;
  return keys;
}

// The text from the first occurrence of from up to (not including) the next occurrence of to
// after it; empty when from is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t start = text.find(from);
  if (start == std::string::npos) return "";
  size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// ---- A whole game -------------------------------------------------------------------------
// Seed 8, both players on 25-card red decks of 12 lands and 13 creatures, default names.
// Tavrin casts creatures and attacks from MAIN 1; Holbreck blocks once and otherwise taps
// his lands and lets the mana burn, until he burns himself to -2 in his fifth turn.
constexpr unsigned kGameSeed = 8;

const std::vector<std::string> kSetUp = {
    "y",                       // keep the terminal's size
    "\n",                      // player 0: default name
    "x",                       // a new deck
    "25\n12\n13\n0\n0\n0\n",   // plan: 25 cards, 12 lands, 13 creatures, nothing else
    "1\n4\n",                  // one colour: red
    "y", "y", "n",             // deck kept, shuffle confirmed, no mulligan
    "\n", "x", "25\n12\n13\n0\n0\n0\n", "1\n4\n", "y", "y", "n",  // player 1 the same
};

const std::vector<std::string> kGame = {
    // Tavrin's turn 1
    "00", "31\n", "00", "00", "00", "00", "\n",  // a land in MAIN 1
    // Holbreck's turn 1
    "00", "31\n", "00", "00", "00", "00", "\n",
    // Tavrin's turn 2: a land, two lands tapped, the 2/2 numbered 4 cast and resolved
    "00", "32\n", "41\n2\n0\n", "54\n0\n", "0", "0", "0", "0",
    "00", "00", "00", "\n",
    // Holbreck's turn 2: a land, two lands tapped and passed with "0": 2 burn
    "00", "32\n", "41\n2\n0\n", "0", "0", "00", "00", "00", "\n",
    // Tavrin's turn 3: land, three tapped, the 1/1 haste numbered 5 cast and resolved,
    // then both creatures attack from MAIN 1 with one mana left over
    "00", "33\n", "41\n2\n3\n0\n", "55\n0\n", "0", "0", "84\n5\n0\n", "0", "0",
    "00",  // BLOCK: no blocker
    "00",  // CLEAR ATTACK
    "00", "00", "\n",
    // Holbreck's turn 3: land 5, three tapped, his 2/2 numbered 8 cast: 1 burn
    "00", "35\n", "41\n2\n5\n0\n", "58\n0\n", "0", "0", "0", "0", "00", "00", "00", "\n",
    // Tavrin's turn 4: land 6, four tapped, the artifact creature 8 cast, then 4 and 5 attack
    "00", "36\n", "41\n2\n3\n6\n0\n", "58\n0\n", "0", "0", "84\n5\n0\n", "0", "0",
    "0", "98\n4\n0\n", "0", "0", "0",  // BLOCK: Holbreck's 8 blocks Tavrin's 4
    "00", "00", "00", "\n",
    // Holbreck's turn 4: land 7, four tapped: 4 burn
    "00", "37\n", "41\n2\n5\n7\n0\n", "0", "0", "00", "00", "00", "\n",
    // Tavrin's turn 5: land 7, then 5 and 8 attack from MAIN 1
    "00", "37\n", "85\n8\n0\n", "0", "0", "00", "00", "00", "00", "\n",
    // Holbreck's turn 5: four tapped, 4 burn takes him to -2
    "00", "41\n2\n5\n7\n0\n", "0", "0", "00", "00", "00", "\n",
};

std::string GameKeys(const std::string& playAgain) {
  return Keys(kSetUp) + Keys(kGame) + playAgain;
}

TEST(WholeGame, PlaysToTheWinnerAndEndsWhenAnotherIsDeclined) {
  ScratchFolder folder;
  FreshGame(kGameSeed);
  SessionResult r = RunOnConsole(GameKeys("n"), [] { RunSession(); });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  EXPECT_EQ(players[0].life, 13);
  EXPECT_EQ(players[1].life, -2);

  // Holbreck burns the two lands he tapped and passed with "0".
  EXPECT_NE(r.output.find("Mana Burn! Holbreck lost 2 life to 13 points.\n"), std::string::npos);
  // An attack from MAIN 1 skips MAIN 1's burn and the ATTACK phase line; the mana left over
  // burns at CLEAR ATTACK, after the combat damage.
  std::string firstAttack = Between(r.output, "Tavrin Attack Creature No#", "-[MAIN 2]");
  EXPECT_EQ(Count(firstAttack, "-[ATTACK]"), 0);
  EXPECT_NE(firstAttack.find("                    [Attack DAMAGE]\n"
                             "Tavrin  4 do 2 damage to Holbreck\n"
                             "Tavrin  5 do 1 damage to Holbreck\n"
                             "Tavrin attack 3 damages to Holbreck   10\n"
                             "\n"
                             "Mana Burn! Tavrin lost 1 life to 14 points.\n"),
            std::string::npos)
      << firstAttack;
  // The blocked 2/2 and its 2/2 blocker trade; the state check after combat kills both, the
  // attacker's first.
  EXPECT_NE(r.output.find("                    [Defence DAMAGE]\n"
                          "Holbreck  8 do 2 damage to Tavrin  4 = 0.\n"
                          "                    [Attack DAMAGE]\n"
                          "Tavrin  4 do 0 damage to Holbreck  8 = 0.\n"
                          "Tavrin  5 do 1 damage to Holbreck\n"
                          "Tavrin attack 1 damages to Holbreck    8\n"
                          "Tavrin  4 death.\n"
                          "Holbreck  8 death.\n"),
            std::string::npos);
  // Holbreck's life is below 0 only once his turn is over: then the game ends, player 0 wins.
  const std::string end =
      "Mana Burn! Holbreck lost 4 life to -2 points.\n";
  ASSERT_NE(r.output.find(end), std::string::npos);
  EXPECT_EQ(Count(r.output, "Please enter to continued...\n"), 10);
  const std::string finale = "Please enter to continued...\nPlayer Tavrin winnner!!!\nPlay Again? (Y/n)";
  ASSERT_GE(r.output.size(), finale.size());
  EXPECT_EQ(r.output.substr(r.output.size() - finale.size()), finale);
}

TEST(WholeGame, AnotherGameStartsAfreshFromTheSetUp) {
  ScratchFolder folder;
  FreshGame(kGameSeed);
  // "Y" to the question; both players set up again on the plan kept from the last game.
  std::string keys = GameKeys("y") + Keys({"\n", "x", "0\n", "1\n4\n", "y", "y", "n",  //
                                           "\n", "x", "0\n", "1\n4\n", "y", "y", "n",  //
                                           "00", "Q"});
  SessionResult r = RunOnConsole(keys, [] { RunSession(); });
  EXPECT_EQ(r.exitCode, 1);  // quit from the second game's menu
  size_t question = r.output.find("Play Again? (Y/n)");
  ASSERT_NE(question, std::string::npos);
  std::string second = r.output.substr(question);
  EXPECT_EQ(second.rfind("Play Again? (Y/n)\nPlayer 0's name is Are Tavrin new Deck ok?", 0), 0u)
      << second.substr(0, 200);
  // Fresh starting life, the first turn numbered 1 again, and player 0 takes it.
  EXPECT_NE(second.find("[Tavrin turn]    1\n                                  Tavrin-[BEGINNING]"),
            std::string::npos);
  EXPECT_NE(second.find("Tavrin Life is 15. Mana is 0.()\n                      Holbreck Life is "
                        "15. Mana is 0.()"),
            std::string::npos);
  EXPECT_EQ(Count(second, "Thank you for playing.\n"), 1);
}

// The real program, fed the same keys: the same transcript byte for byte and status 0.
TEST(WholeGame, TheBinaryPlaysTheSameGameAndEndsWithStatusZero) {
  ScratchFolder folder;
  FreshGame(kGameSeed);
  SessionResult inMemory = RunOnConsole(GameKeys("n"), [] { RunSession(); });
  ProcessResult binary = RunGame({"--seed", std::to_string(kGameSeed), "--color=never"},
                                 GameKeys("n"));
  EXPECT_EQ(binary.status, 0) << binary.errors;
  EXPECT_EQ(binary.output, inMemory.output);
}

}  // namespace
