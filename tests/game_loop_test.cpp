// The session: start-up, set-up, the turn with its phase lines, and the end of a game.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// The line a phase starts with: the player's name in 40 columns, then the phase name.
std::string PhaseLine(const std::string& name, const std::string& phase) {
  return Spaces(40 - static_cast<int>(name.size())) + name + "-[" + phase + "]\n";
}

std::string EmptyZone(const std::string& zone) {
  return Spaces(34) + "[" + zone + "]\n" + Spaces(69) + "[0]\n";
}

// Two players with two lands each in the library, numbered in card order.
void TwoSmallDecks() {
  FreshGame();
  const char* names[2] = {"Ann", "Bob"};
  for (int p = 0; p < 2; ++p) {
    StrSet(players[p].name, names[p]);
    deckPlans[p].entry[PLAN_DECK_SIZE] = 2;
    PutCard(p, 1, 1, ZONE_LIBRARY, {ATTR_LAND, ATTR_FOREST});
    PutCard(p, 2, 2, ZONE_LIBRARY, {ATTR_LAND, ATTR_ISLAND});
    players[p].life = 20;
  }
}

// The keys of a turn in which both players pass every menu: the active player's "0" and the
// opponent's "0" in UPKEEP, MAIN 1, ATTACK, MAIN 2 and DISCARD, then Enter at the turn's end.
const std::string kQuietTurnKeys =
    "00"   // UPKEEP
    "00"   // MAIN 1
    "00"   // ATTACK
    "00"   // MAIN 2
    "00"   // DISCARD
    "\n";  // Please enter to continued...

// What one whole turn of name writes when nothing is cast and nobody attacks: in each phase
// with a menu, the active player's menu and then the opponent's, each passed.
std::string QuietTurn(const std::string& header, int turnNumber, const std::string& name,
                      const std::string& other, const std::string& drawPart,
                      const std::string& discardPart) {
  std::string text = Spaces(50 - static_cast<int>(header.size())) + header;
  std::string number = std::to_string(turnNumber);
  text += Spaces(5 - static_cast<int>(number.size())) + number + "\n";
  const char* phases[] = {"BEGINNING",    "UPKEEP",         "DRAW",    "MAIN 1",
                          "ATTACK",       "DECLARE ATTACK", "BLOCK",   "DECLARE BLOCK",
                          "CLEAR ATTACK", "MAIN 2",         "DISCARD", "ENDING"};
  for (const char* phase : phases) {
    text += PhaseLine(name, phase);
    for (const char* menuPhase : {"UPKEEP", "MAIN 1", "ATTACK", "MAIN 2", "DISCARD"}) {
      if (std::string(phase) != menuPhase) continue;
      text += MenuText(phase, {name, 20, 0, ""}, {other, 20, 0, ""}, name);
      text += MenuText(phase, {other, 20, 0, ""}, {name, 20, 0, ""}, name);
    }
    if (std::string(phase) == "DRAW") text += drawPart;
    if (std::string(phase) == "DISCARD") text += discardPart;
    text += "\n";
  }
  return text + "Please enter to continued...\n";
}

TEST(Turn, FirstTurnHasNoDrawAndWalksAllTwelvePhases) {
  TwoSmallDecks();
  turnCounter = 2;
  SessionResult r = RunOnConsole(kQuietTurnKeys, [] { RunTurn(); });
  EXPECT_EQ(r.exitCode, -1);
  std::string listings = EmptyZone("Hand") + EmptyZone("Play") + EmptyZone("Attack") +
                         EmptyZone("Block") + EmptyZone("Graveyard");
  EXPECT_EQ(r.output, QuietTurn("[Ann turn]", 1, "Ann", "Bob", listings, EmptyZone("Hand")));
  EXPECT_EQ(turnCounter, 3);
  EXPECT_TRUE(StrEquals(turnHeader, "[Ann turn]"));
  EXPECT_EQ(players[0].zone[1], ZONE_LIBRARY) << "no card drawn on the game's first turn";
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(Turn, SecondPlayerDrawsAndTheHeaderStillNamesPlayerZero) {
  TwoSmallDecks();
  turnCounter = 2;
  RunOnConsole(kQuietTurnKeys, [] { RunTurn(); });
  SessionResult r = RunOnConsole(kQuietTurnKeys, [] { RunTurn(); });
  EXPECT_EQ(r.exitCode, -1);
  // Bob draws his card 1; the DRAW phase's listings and the DISCARD phase show it in his hand.
  std::string hand = Spaces(34) + "[Hand]\n" + "  1 [  1]Land " + Spaces(13) + " [Forest ]\n" +
                     Spaces(69) + "[1]\n";
  std::string drawPart = "draw=1\n" + hand + EmptyZone("Play") + EmptyZone("Attack") +
                         EmptyZone("Block") + EmptyZone("Graveyard");
  std::string expected = QuietTurn("[Ann turn]", 1, "Bob", "Ann", drawPart, hand);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(players[1].zone[1], ZONE_HAND);
  EXPECT_EQ(turnCounter, 4);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(Turn, TheHeaderIsRebuiltOnPlayerZerosTurns) {
  TwoSmallDecks();
  turnCounter = 4;
  StrSet(turnHeader, "[Old turn]");
  SessionResult r = RunOnConsole(kQuietTurnKeys, [] { RunTurn(); });
  EXPECT_EQ(r.output.substr(0, 56), Spaces(40) + "[Ann turn]" + "    2\n");
}

TEST(EndOfGame, WinnerLinesAndThePlayAgainQuestion) {
  struct Case {
    int life0, life1;
    const char* key;
    const char* line;
    bool again;
  };
  const Case cases[] = {
      {0, 5, "n", "Player Bob winner!!!\n", false},
      {5, 0, "Y", "Player Ann winnner!!!\n", true},
      {0, 0, "y", "Player Bob winner!!!\n", true},
      {-3, -9, "\n", "Player Bob winner!!!\n", false},
      {2, -1, " ", "Player Ann winnner!!!\n", false},
  };
  for (const Case& c : cases) {
    TwoSmallDecks();
    players[0].life = static_cast<int16_t>(c.life0);
    players[1].life = static_cast<int16_t>(c.life1);
    bool again = !c.again;
    SessionResult r = RunOnConsole(c.key, [&] { again = FinishGame(); });
    EXPECT_EQ(r.output, std::string(c.line) + "Play Again? (Y/n)") << c.life0 << "/" << c.life1;
    EXPECT_EQ(again, c.again) << c.key;
  }
}

TEST(Session, DecliningAnotherGameEndsWithStatusZero) {
  TwoSmallDecks();
  players[1].life = 0;
  SessionResult r = RunOnConsole("n", [] {
    if (!FinishGame()) Shutdown(0);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// Both players set up with the default plan in white, under the names typed.
std::string SetUpKeys(const std::string& name0, const std::string& name1) {
  return StartAndSetUpBothPlayers({name0}, {name1});
}

TEST(Session, StartUpAndSetUpOfBothPlayers) {
  ScratchFolder folder;
  FreshGame(5);
  SessionResult r = RunOnConsole(SetUpKeys("", ""), [] { RunSession(); });
  EXPECT_EQ(r.exitCode, 1) << "the script ends at the first turn's end";
  const std::string start =
      "V-E-L-L-U-M-A-R\n\n"
      "Player 0's name is Are Tavrin new Deck ok? (Y/n) (L)oad\n"
      "Player 0's name is Tavrin\n";
  EXPECT_EQ(r.output.substr(0, start.size()), start);
  EXPECT_NE(r.output.find("Are  Tavrin Deck ok? (Y/n) (S)ave\n"), std::string::npos);
  EXPECT_NE(r.output.find("Player 1's name is Are Holbreck new Deck ok? (Y/n) (L)oad\n"
                          "Player 1's name is Holbreck\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("Are  Holbreck muligan? (Y/n)\n"), std::string::npos);
  EXPECT_NE(r.output.find(Spaces(37) + "[Tavrin turn]    1\n"), std::string::npos);
  EXPECT_TRUE(StrEquals(players[0].name, "Tavrin"));
  EXPECT_TRUE(StrEquals(players[1].name, "Holbreck"));
  EXPECT_TRUE(StrEquals(players[0].version, "0.21.03.2005"));
  EXPECT_TRUE(StrEquals(players[1].version, "0.21.03.2005"));
  for (int p = 0; p < 2; ++p) EXPECT_EQ(players[p].life, 15) << "a 25-card deck starts at 15";
  EXPECT_NE(r.output.find("Auto save two deck.\n"), std::string::npos);
  for (const char* file : {"auto1.dec", "auto2.dec"}) {
    FILE* saved = fopen(file, "rb");
    ASSERT_NE(saved, nullptr) << file;
    fseek(saved, 0, SEEK_END);
    EXPECT_EQ(ftell(saved), 6391) << file;
    fclose(saved);
  }
}

TEST(Session, TypedNamesAreKept) {
  ScratchFolder folder;
  FreshGame(5);
  RunOnConsole(SetUpKeys("Jos\xc3\xa9", "Mara Lind"), [] { RunSession(); });
  EXPECT_TRUE(StrEquals(players[0].name, "Jos\xc3\xa9"));
  EXPECT_TRUE(StrEquals(players[1].name, "Mara Lind"));
}

TEST(Session, NewDeckAnswerNGeneratesAnother) {
  FreshGame(5);
  // Player 0 throws the first deck away with N and keeps the second.
  std::string keys = "\nx0\n1\n1\nNx0\n1\n1\nyyn";
  SessionResult r = RunOnConsole(keys, [] { SetUpPlayer(0); });
  size_t first = r.output.find("Total Mana cost =");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.output.find("Total Mana cost =", first + 1), std::string::npos);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(players[0].life, 15);
}

// A deck file of a player named Osk: 25 lands in white, the plan saved with it.
void WriteDeckFile(const char* path) {
  FreshGame(9);
  StrSet(players[1].name, "Osk");
  deckPlans[1] = DeckPlan{{25, 25, 0, 0, 0, 0, 0, 0}};
  for (int c = 1; c <= 25; ++c) PutCard(1, c, 26 - c, ZONE_LIBRARY, {ATTR_LAND, ATTR_PLAIN});
  players[1].savedPlan = deckPlans[1];
  uint8_t image[kDeckFileSize];
  EncodePlayerRecord(players[1], image);
  FILE* file = fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fwrite(image, 1, sizeof image, file), sizeof image);
  fclose(file);
}

TEST(SetUp, LoadedDeckIsListedAndDealt) {
  ScratchFolder folder;
  WriteDeckFile("osk.dec");
  FreshGame(3);
  // Name, L, player key 1, the file name; then the shuffle confirmed and the hand kept.
  SessionResult r = RunOnConsole("\nL1osk.dec\nyn", [] { SetUpPlayer(0); });
  EXPECT_EQ(r.exitCode, -1);
  const std::string expected =
      "Player 0's name is Are Tavrin new Deck ok? (Y/n) (L)oad\n"
      "Player 1 or 2 load deck? or (Q)uit \nfilename to load deck:\n"
      " No#25  1[  1/ 25]Land               [Plain  ]\n";
  EXPECT_EQ(r.output.substr(0, expected.size()), expected);
  EXPECT_NE(r.output.find("Are  Osk Shuffle ok? (Y/n)\n"), std::string::npos);
  EXPECT_TRUE(StrEquals(players[0].name, "Osk")) << "the record comes whole, name and all";
  EXPECT_EQ(DeckSize(0), 25);
  EXPECT_EQ(players[0].life, 15);
  EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
}

TEST(SetUp, LoadThatLeavesNoDeckAsksAgain) {
  ScratchFolder folder;
  WriteDeckFile("osk.dec");
  struct Case {
    const char* keys;  // the load's keys, then a generated deck after the question comes again
    const char* notice;
  };
  const Case cases[] = {
      {"Lq", "Cancel load deck.\n"},
      {"L1missing.dec\n", "Cannot load deck file 'missing.dec': it does not exist.\n"},
      {"L2osk.dec\n", ""},  // into player 1's slot: player 0 still holds no deck
  };
  for (const Case& c : cases) {
    FreshGame(3);
    std::string keys = std::string("\n") + c.keys + "x0\n1\n1\nyyn";
    SessionResult r = RunOnConsole(keys, [] { SetUpPlayer(0); });
    EXPECT_EQ(r.exitCode, -1) << c.keys;
    const std::string question = "Are Tavrin new Deck ok? (Y/n) (L)oad\n";
    size_t first = r.output.find(question);
    ASSERT_NE(first, std::string::npos) << c.keys;
    size_t again = r.output.find(question, first + 1);
    EXPECT_NE(again, std::string::npos) << c.keys;
    EXPECT_NE(r.output.find(c.notice), std::string::npos) << c.keys;
    EXPECT_EQ(players[0].life, 15) << c.keys;
    EXPECT_TRUE(HoldsDeck(0)) << c.keys;
  }
}

TEST(SetUp, SaveKeepsTheDeck) {
  ScratchFolder folder;
  FreshGame(3);
  SessionResult r = RunOnConsole("\nx0\n1\n1\nS1mine.dec\nyn", [] { SetUpPlayer(0); });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.output.find("Are  Tavrin Deck ok? (Y/n) (S)ave\n"
                          "Player 1 or 2 to save deck? or (Q)uit \nfilename to save deck:\n"
                          "Are  Tavrin Shuffle ok? (Y/n)\n"),
            std::string::npos);
  FILE* saved = fopen("mine.dec", "rb");
  ASSERT_NE(saved, nullptr);
  fclose(saved);
  EXPECT_EQ(players[0].life, 15);
}

TEST(Session, SameSeedSameTranscript) {
  ScratchFolder folder;
  FreshGame(77);
  std::string a = RunOnConsole(SetUpKeys("", "") + "\n", [] { RunSession(); }).output;
  FreshGame(77);
  std::string b = RunOnConsole(SetUpKeys("", "") + "\n", [] { RunSession(); }).output;
  EXPECT_EQ(a, b);
  FreshGame(78);
  std::string c = RunOnConsole(SetUpKeys("", "") + "\n", [] { RunSession(); }).output;
  EXPECT_NE(a, c);
}

}  // namespace
