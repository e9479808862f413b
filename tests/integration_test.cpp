// Whole turns and a whole game through the game loop: the menu exchange, casting and the
// stack, the effect families, the state check, combat and mana burn working together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "game/game_loop.h"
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

// The plan: 25 cards, 12 lands, 13 creatures, nothing else; one colour: red.
const PlayerSetUp kRedDeck = {"", {COLOUR_RED}, {25, 12, 13, 0, 0, 0}};
const std::string kSetUp = StartAndSetUpBothPlayers(kRedDeck, kRedDeck);

// One line per turn, the menus in phase order: UPKEEP, MAIN 1 (its actions and passes),
// ATTACK, BLOCK and CLEAR ATTACK when there is an attack, MAIN 2, DISCARD, then Enter.
// clang-format off
const std::string kGame =
    // Tavrin 1: a land
    "00" "31\n00" "00" "00" "00" "\n"
    // Holbreck 1: a land
    "00" "31\n00" "00" "00" "00" "\n"
    // Tavrin 2: a land, two lands tapped, the 2/2 numbered 4 cast and resolved
    "00" "32\n" "41\n2\n0\n" "54\n0\n" "0000" "00" "00" "00" "\n"
    // Holbreck 2: a land, two tapped and passed with "0": 2 burn
    "00" "32\n" "41\n2\n0\n" "00" "00" "00" "00" "\n"
    // Tavrin 3: a land, three tapped, the 1/1 haste numbered 5 cast and resolved, then both
    // attack from MAIN 1 with one mana left; no block
    "00" "33\n" "41\n2\n3\n0\n" "55\n0\n" "00" "84\n5\n0\n" "00" "00" "00" "00" "00" "\n"
    // Holbreck 3: land 5, three tapped, his 2/2 numbered 8 cast: 1 burn
    "00" "35\n" "41\n2\n5\n0\n" "58\n0\n" "0000" "00" "00" "00" "\n"
    // Tavrin 4: land 6, four tapped, the artifact creature 8 cast, then 4 and 5 attack;
    // Holbreck's 8 blocks Tavrin's 4
    "00" "36\n" "41\n2\n3\n6\n0\n" "58\n0\n" "00" "84\n5\n0\n" "00" "0" "98\n4\n0\n" "000"
    "00" "00" "00" "\n"
    // Holbreck 4: land 7, four tapped: 4 burn
    "00" "37\n" "41\n2\n5\n7\n0\n" "00" "00" "00" "00" "\n"
    // Tavrin 5: land 7, then 5 and 8 attack from MAIN 1; no block
    "00" "37\n" "85\n8\n0\n" "00" "00" "00" "00" "00" "\n"
    // Holbreck 5: four tapped, 4 burn takes him to -2
    "00" "41\n2\n5\n7\n0\n" "00" "00" "00" "00" "\n";
// clang-format on

std::string GameKeys(const std::string& playAgain) {
  return kSetUp + kGame + playAgain;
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
  const std::string end = "Mana Burn! Holbreck lost 4 life to -2 points.\n";
  ASSERT_NE(r.output.find(end), std::string::npos);
  EXPECT_EQ(Count(r.output, "Please enter to continued...\n"), 10);
  const std::string finale =
      "Please enter to continued...\nPlayer Tavrin winnner!!!\nPlay Again? (Y/n)";
  ASSERT_GE(r.output.size(), finale.size());
  EXPECT_EQ(r.output.substr(r.output.size() - finale.size()), finale);
}

TEST(WholeGame, AnotherGameStartsAfreshFromTheSetUp) {
  ScratchFolder folder;
  FreshGame(kGameSeed);
  // "Y" to the question; both players set up again on the plan kept from the last game.
  const PlayerSetUp keptPlanInRed = {"", {COLOUR_RED}};
  std::string keys = GameKeys("y") + SetUpBothPlayers(keptPlanInRed, keptPlanInRed) +
                     "00Q";  // UPKEEP passed, then quit from MAIN 1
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
  ProcessResult binary =
      RunGame({"--seed", std::to_string(kGameSeed), "--color=never"}, GameKeys("n"));
  EXPECT_EQ(binary.status, 0) << binary.errors;
  EXPECT_EQ(binary.output, inMemory.output);
}

// ---- Hand-built turns ---------------------------------------------------------------------
// Ann (player 0) takes her first turn against Bob, both at 20 with decks of 8 cards.
constexpr int kTurnDeck = 8;

// An untapped land of player p in play, numbered c, of the given kind.
void PutLandInPlay(int p, int c, int kind) {
  PutPlayCard(p, c, ZONE_PLAY, {ATTR_LAND, kind, ATTR_LIFE});
}

// A creature of player p numbered c in zone: power/toughness, cost generic 1 plus one red.
void PutCreatureCard(int p, int c, int zone, int power, int toughness) {
  std::initializer_list<int> inPlay = {ATTR_CREATURE, ATTR_MOUNTAIN, ATTR_LIFE};
  std::initializer_list<int> inHand = {ATTR_CREATURE, ATTR_MOUNTAIN};
  PutPlayCard(p, c, zone, zone == ZONE_HAND ? inHand : inPlay, {power, toughness, 2},
              {1, 0, 0, 0, 1, 0});
  players[p].stats[c].curPower = static_cast<int8_t>(power);
  players[p].stats[c].curToughness = static_cast<int8_t>(toughness);
}

// A spell of player p numbered c in the hand: its kind, effect and two amounts, costing
// generic 1 plus one mana of colour (1 W .. 5 R).
void PutSpellCard(int p, int c, int kind, int effect, int a1, int a2, int colour) {
  PutPlayCard(p, c, ZONE_HAND, {kind, effect}, {a1, a2, 2});
  players[p].costs[c].mana[0] = 1;
  players[p].costs[c].mana[colour] = 1;
}

SessionResult PlayAnnsTurn(const std::vector<std::string>& steps) {
  return RunOnConsole(Keys(steps), [] { RunTurn(); });
}

// Ann's 3/3 attacks from MAIN 1 and Bob's 2/2 blocks it.
void BlockedAttack() {
  PlayGame(kTurnDeck, PHASE_BEGINNING);
  PutCreatureCard(0, 1, ZONE_PLAY, 3, 3);
  PutCreatureCard(1, 1, ZONE_PLAY, 2, 2);
}

std::vector<std::string> BlockedAttackKeys(const std::string& blockExtra,
                                           const std::string& clearAttack) {
  return {"00",                            // UPKEEP
          "81\n0\n",   "0",          "0",  // MAIN 1: Ann attacks with 1, the phase moves to ATTACK
          "0",         "91\n1\n0\n",       // BLOCK: Bob's 1 blocks Ann's 1, then 0 ends the blocks
          blockExtra,  "0",          "0",
          "0",                               // Bob's other keys, his pass, Ann's and Bob's passes
          clearAttack,                       // CLEAR ATTACK
          "00",        "00",         "\n"};  // MAIN 2, DISCARD, the turn's end
}

const std::string kBlockedCombat =
    "                    [RESOLVE DAMAGE]\n"
    "                    [First strike Defence DAMAGE]\n"
    "                    [First strike Attack DAMAGE]\n"
    "                    [Defence DAMAGE]\n"
    "Bob  1 do 2 damage to Ann  1 = 1.\n"
    "                    [Attack DAMAGE]\n"
    "Ann  1 do 1 damage to Bob  1 = -1.\n"
    "Ann attack 0 damages to Bob   20\n"
    "Bob  1 death.\n";

// The defender's C, after his blocks and before the damage is recorded, leaves the attack
// alone: the turn is the same as without it, but for his menu shown once more.
TEST(TurnCombat, TheDefendersClearAttackKeyLeavesTheBlockedAttackWhole) {
  BlockedAttack();
  SessionResult plain = PlayAnnsTurn(BlockedAttackKeys("", "00"));
  BlockedAttack();
  SessionResult withC = PlayAnnsTurn(BlockedAttackKeys("C", "00"));
  ASSERT_EQ(plain.exitCode, -1);
  ASSERT_EQ(withC.exitCode, -1);
  EXPECT_NE(plain.output.find("\n" + kBlockedCombat), std::string::npos) << plain.output;
  EXPECT_EQ(Between(withC.output, "-[DECLARE BLOCK]", "Please enter"),
            Between(plain.output, "-[DECLARE BLOCK]", "Please enter"));
  std::string bobsBlockMenu = MenuText("BLOCK", {"Bob", 20, 0, ""}, {"Ann", 20, 0, ""}, "Ann");
  std::string blocks = Between(withC.output, "Bob Block Creature No#Can't do that.\n", "-[DECLARE");
  EXPECT_EQ(Count(blocks, bobsBlockMenu), 3);
  EXPECT_EQ(withC.output.size(), plain.output.size() + bobsBlockMenu.size());
  EXPECT_EQ(players[1].zone[1], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[1], ZONE_PLAY);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// The attacker's C in the CLEAR ATTACK menu deals the damage there; the loop's own call
// afterwards finds nothing left and writes its headers with a total of 0.
TEST(TurnCombat, TheAttackersClearAttackKeyDealsTheDamageFromTheMenu) {
  BlockedAttack();
  SessionResult r = PlayAnnsTurn(BlockedAttackKeys("", "C00"));
  ASSERT_EQ(r.exitCode, -1);
  std::string annsMenu = MenuText("CLEAR ATTACK", {"Ann", 20, 0, ""}, {"Bob", 20, 0, ""}, "Ann");
  std::string bobsMenu = MenuText("CLEAR ATTACK", {"Bob", 20, 0, ""}, {"Ann", 20, 0, ""}, "Ann");
  const std::string again =
      "                    [RESOLVE DAMAGE]\n"
      "                    [First strike Defence DAMAGE]\n"
      "                    [First strike Attack DAMAGE]\n"
      "                    [Defence DAMAGE]\n"
      "                    [Attack DAMAGE]\n"
      "Ann attack 0 damages to Bob   20\n";
  EXPECT_NE(
      r.output.find(annsMenu + "\n" + kBlockedCombat + annsMenu + bobsMenu + "\n" + again + "\n"),
      std::string::npos)
      << Between(r.output, "-[CLEAR ATTACK]", "-[MAIN 2]");
  EXPECT_EQ(players[1].life, 20);
  EXPECT_EQ(players[0].stats[1].curToughness, 3);  // restored at the ENDING
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Two damage spells on Bob's 2/2: the instant cast last resolves first and kills it; the
// sorcery under it then finds its target in the Graveyard.
TEST(TurnSpells, ASecondDamageSpellFindsItsTargetAlreadyDead) {
  PlayGame(kTurnDeck, PHASE_BEGINNING);
  for (int c = 1; c <= 4; ++c) PutLandInPlay(0, c, ATTR_MOUNTAIN);
  PutSpellCard(0, 5, ATTR_SORCERY, ATTR_DAMAGE, 0, 3, 4);
  PutSpellCard(0, 6, ATTR_INSTANT, ATTR_DAMAGE, 0, 2, 4);
  PutCreatureCard(1, 1, ZONE_PLAY, 2, 2);
  SessionResult r =
      PlayAnnsTurn({"00",                // UPKEEP
                    "41\n2\n3\n4\n0\n",  // MAIN 1: four lands tapped
                    "65\n1\n6\n1\n0\n",  // the sorcery, then the instant on top, both at Bob's 1
                    "0", "0",            // Ann passes, Bob passes: the instant resolves
                    "0", "0",            // again: the sorcery resolves
                    "0", "0",            // again: nothing left
                    "00", "00", "00", "\n"});
  ASSERT_EQ(r.exitCode, -1);
  std::string annsMenu = MenuText("MAIN 1", {"Ann", 20, 0, ""}, {"Bob", 20, 0, ""}, "Ann");
  EXPECT_NE(r.output.find("    [Stack resolve]=Ann  6\n"
                          "Ann  6 deal 2 damages to Bob  1_0.\n"
                          "Bob  1 death.\n" +
                          annsMenu),
            std::string::npos);
  EXPECT_NE(r.output.find("    [Stack resolve]=Ann  5\n"
                          "               Illegal target.\n" +
                          annsMenu),
            std::string::npos);
  EXPECT_EQ(Count(r.output, "[Stack resolve]="), 2);
  EXPECT_EQ(Count(r.output, " death."), 1);
  EXPECT_EQ(players[1].zone[1], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[5], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].zone[6], ZONE_GRAVEYARD);
  EXPECT_EQ(players[0].life, 20);  // all four mana spent: no burn
  EXPECT_EQ(players[1].life, 20);
  EXPECT_TRUE(StackZoneEmpty());
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// Bob counters Ann's creature while it waits; the creature's own entry later resolves to its
// header and one empty line, and the turn goes on with nothing left in zone Stack.
TEST(TurnSpells, ACounteredCreaturesEntryResolvesToAnEmptyLine) {
  PlayGame(kTurnDeck, PHASE_BEGINNING);
  PutLandInPlay(0, 1, ATTR_MOUNTAIN);
  PutLandInPlay(0, 2, ATTR_MOUNTAIN);
  PutCreatureCard(0, 5, ZONE_HAND, 2, 2);
  PutLandInPlay(1, 1, ATTR_PLAIN);
  PutLandInPlay(1, 2, ATTR_PLAIN);
  PutSpellCard(1, 6, ATTR_INSTANT, ATTR_COUNTER_SPELL, 0, 0, 1);
  SessionResult r = PlayAnnsTurn({"00",               // UPKEEP
                                  "41\n2\n0\n",       // MAIN 1: Ann taps two lands
                                  "55\n0\n", "0",     // casts her creature and passes
                                  "41\n2\n0\n",       // Bob taps two lands
                                  "66\n5\n0\n", "0",  // and counters it, then passes
                                  "0", "0",  // Ann passes, Bob passes: the counter spell resolves
                                  "0", "0",  // again: the creature's entry
                                  "0", "0",  // again: nothing left
                                  "00", "00", "00", "\n"});
  ASSERT_EQ(r.exitCode, -1);
  std::string annsMenu = MenuText("MAIN 1", {"Ann", 20, 0, ""}, {"Bob", 20, 0, ""}, "Ann");
  EXPECT_NE(r.output.find("    [Stack resolve]=Bob  6\n"
                          "Bob  6 counter spell Ann  5.\n" +
                          annsMenu),
            std::string::npos);
  EXPECT_NE(r.output.find(EmptyListing("Stack") + EmptyListing("Stack") +
                          "    [Stack resolve]=Ann  5\n"
                          "\n" +
                          annsMenu),
            std::string::npos)
      << Between(r.output, "[Stack resolve]=Ann", "-[ATTACK]");
  EXPECT_EQ(Count(r.output, " come in to play. "), 0);
  EXPECT_EQ(players[0].zone[5], ZONE_GRAVEYARD);
  EXPECT_FALSE(HasAttribute(0, 5, ATTR_LIFE));
  EXPECT_EQ(players[1].zone[6], ZONE_GRAVEYARD);
  EXPECT_TRUE(StackZoneEmpty());
  EXPECT_EQ(SpellStack[0].cardNumber, 0);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

// A paid damage skill used from the menu: the creature waits in zone Stack, and when its
// entry resolves it is back in Play, still tapped, and Bob has lost the skill's amount.
TEST(TurnSpells, APaidSkillResolvesAndItsCreatureReturnsToPlay) {
  PlayGame(kTurnDeck, PHASE_BEGINNING);
  PutLandInPlay(0, 1, ATTR_MOUNTAIN);
  PutLandInPlay(0, 2, ATTR_MOUNTAIN);
  PutCreatureCard(0, 3, ZONE_PLAY, 1, 1);
  SetAttribute(0, 3, ATTR_DAMAGE);
  players[0].stats[3].hasTapAbility = 1;
  players[0].stats[3].tapAbilityCode = -42;  // two red mana: 2 damage to the opponent
  SessionResult r =
      PlayAnnsTurn({"00",                 // UPKEEP
                    "41\n2\n0\n",         // MAIN 1: two lands tapped
                    "73\n0\n", "0", "0",  // the skill of 3, then both pass: it resolves
                    "0", "0",             // again: nothing left
                    "00", "00", "00", "\n"});
  ASSERT_EQ(r.exitCode, -1);
  std::string annsMenu = MenuText("MAIN 1", {"Ann", 20, 0, ""}, {"Bob", 18, 0, ""}, "Ann");
  EXPECT_NE(r.output.find("    [Stack resolve]=Ann  3\n"
                          "Ann  3 deal 2 damages to Bob to 18\n" +
                          annsMenu),
            std::string::npos)
      << Between(r.output, "[Stack resolve]", "-[ATTACK]");
  EXPECT_EQ(players[1].life, 18);
  EXPECT_EQ(players[0].zone[3], ZONE_PLAY);
  EXPECT_EQ(players[0].tapped[3], 1);
  EXPECT_EQ(players[0].life, 20);  // the two mana were spent on the skill: no burn
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

}  // namespace
