// Faults found by trying the game as a hostile deck file and a careless user would, each kept
// here with the case that showed it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/game_state.h"
#include "deck/deck.h"
#include "deck/record_transfer.h"
#include "game/game_loop.h"
#include "support/process.h"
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

namespace {

// Standard input in non-blocking mode with nothing in it yet: the game waits for the keys
// instead of taking the empty read for the end of input.
TEST(Hardening, NonBlockingInputIsWaitedFor) {
  GameSetUp setUp;
  setUp.inTheChild = [] { fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK); };
  GameProcess game = StartGame({"--seed", "3"}, setUp);
  ASSERT_GT(game.pid, 0);
  usleep(300 * 1000);            // the game starts and asks with no input there
  EXPECT_TRUE(Send(game, "y"));  // title: keep the size; then the input ends
  CloseInput(game);
  ReadToEnd(game);
  WaitForGame(game);
  EXPECT_NE(game.screen.find("Player 0's name is "), std::string::npos) << game.screen;
}

}  // namespace

namespace {

// What the game writes on a pseudo-terminal up to its first deck question, run with args and,
// when noColour is set, NO_COLOR=1 in its environment.
std::string ScreenUpToTheDeckQuestion(const char* colourOption, bool noColour) {
  GameSetUp setUp;
  setUp.onTerminal = true;
  setUp.environment = {"TERM=xterm"};
  if (noColour) setUp.environment.push_back("NO_COLOR=1");
  GameProcess game = StartGame({"--seed", "3", colourOption}, setUp);
  if (game.pid < 0) return "";
  if (!Send(game, "yAnn\n")) return "";  // title: keep the size; the name
  ReadUntil(game, "new Deck ok?", 5);
  WaitForGame(game);  // the game is hung up on
  return game.screen;
}

// Every escape sequence in text other than the clear screen and the cursor home.
size_t OtherEscapes(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
    if (text.compare(at, 4, "\x1b[2J") != 0 && text.compare(at, 3, "\x1b[H") != 0) ++count;
  }
  return count;
}

// Two players share one screen, so it clears between their set-ups in every colour mode; the
// colours themselves follow the option.
TEST(Hardening, TheScreenClearsWithoutColourToo) {
  for (bool noColour : {false, true}) {
    const char* option = noColour ? "--color=auto" : "--color=never";
    std::string screen = ScreenUpToTheDeckQuestion(option, noColour);
    EXPECT_NE(screen.find("new Deck ok?"), std::string::npos) << option;
    EXPECT_NE(screen.find("\x1b[2J\x1b[H"), std::string::npos) << option;
    EXPECT_EQ(OtherEscapes(screen), 0u) << option;
  }
  // Into a pipe, only --color=always clears.
  ProcessResult never = RunGame({"--seed", "3", "--color=never"}, "yAnn\n");
  EXPECT_EQ(never.output.find('\x1b'), std::string::npos);
  ProcessResult always = RunGame({"--seed", "3", "--color=always"}, "yAnn\n");
  EXPECT_NE(always.output.find("\x1b[2J\x1b[H"), std::string::npos);
}

}  // namespace

namespace {

// One player's keys for a new deck on the default plan in white, kept, shuffled, hand kept.
const std::string kNewDeckKeys =
    "x"       // new deck
    "0\n"     // keep the plan
    "1\n1\n"  // one colour: white
    "y"       // keep the deck
    "y"       // shuffle ok
    "n";      // no mulligan

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int TempFilesIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".vellumar-deck-", 0) == 0) ++count;
  }
  return count;
}

// A saved plan whose counts no dialogue makes is refused at the load, with its line, and the
// deck inspector exits with 2; the record of the game is not touched.
TEST(Hardening, LoadRefusesPlanCountsOutsideZeroToAHundred) {
  ScratchFolder folder;
  FreshGame(5);
  RunOnConsole("\n" + kNewDeckKeys, [] { SetUpPlayer(0); });
  deckPlans[0] = DeckPlan{{60, 20, 10, -100, 0, 0, 0, 0}};
  char reason[kReasonCapacity];
  ASSERT_TRUE(SaveRecordFile("plan.dec", 0, reason)) << reason;
  PlayerRecord before = players[1];
  PlayerRecord loaded;
  EXPECT_FALSE(ReadDeckFile("plan.dec", loaded, reason, kReasonCapacity));
  EXPECT_STREQ(reason,
               "Cannot load deck file 'plan.dec': its plan holds -100 cards of type Enchanted, a "
               "plan holds 0 to 100 of each.");
  EXPECT_EQ(std::memcmp(&before, &players[1], sizeof before), 0);
  ProcessResult listed = RunGame({"--list-deck", "plan.dec"}, "");
  EXPECT_EQ(listed.status, 2);
  EXPECT_EQ(listed.errors, std::string(reason) + "\n");
}

// Player 1 loads a deck file into player 0's slot after player 0 was dealt: player 0 is dealt
// again from the loaded deck, and plays with a hand and his starting life.
TEST(Hardening, ALoadOverADealtPlayerDealsHimAgain) {
  ScratchFolder folder;
  FreshGame(5);
  RunOnConsole("\n" + kNewDeckKeys, [] { SetUpPlayer(0); });
  char reason[kReasonCapacity];
  ASSERT_TRUE(SaveRecordFile("zero.dec", 0, reason)) << reason;
  std::string keys =
      "\n"             // player 1's name: the default
      "L"              // load a deck
      "1"              // into player 1's slot, which is player 0's record
      "zero.dec\n"     // the file
      "y"              // player 0's shuffle ok
      "n"              // player 0 keeps his hand
      + kNewDeckKeys;  // player 1 still has no deck: a new one
  SessionResult r = RunOnConsole(keys, [] { SetUpPlayer(1); });
  EXPECT_EQ(r.exitCode, -1) << r.output;
  EXPECT_NE(r.output.find("Are  Tavrin Shuffle ok? (Y/n)"), std::string::npos);
  EXPECT_EQ(players[0].life, 15);
  int hand = 0;
  ForEachCardByNumber(true, 0, [&](int, int c) { hand += players[0].zone[c] == ZONE_HAND; });
  EXPECT_EQ(hand, 5);
  EXPECT_EQ(players[1].life, 15);
}

// Under a file-size limit the automatic save fails cleanly: its line, the old file whole, no
// temporary file left, and the game goes on.
TEST(Hardening, AFileSizeLimitFailsTheSaveNotTheGame) {
  ScratchFolder folder;
  const std::string old(kDeckFileSize, 'o');
  std::ofstream("auto1.dec", std::ios::binary) << old;
  GameSetUp setUp;
  setUp.inTheChild = [] {
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  GameProcess game = StartGame({"--seed", "3"}, setUp);
  ASSERT_GT(game.pid, 0);
  EXPECT_TRUE(Send(game, "y\n" + kNewDeckKeys + "\n" + kNewDeckKeys));
  CloseInput(game);
  ReadToEnd(game);
  const std::string& output = game.screen;
  EXPECT_EQ(WaitForGame(game), 1) << "the keys end in the first turn, not by a signal";
  EXPECT_NE(output.find("Cannot save deck file 'auto1.dec': writing failed, the file would be "
                        "too large.\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("-[BEGINNING]"), std::string::npos) << "play goes on";
  EXPECT_EQ(FileBytes("auto1.dec"), old);
  EXPECT_EQ(TempFilesIn("."), 0);
}

// Temporary files of saves whose game was killed are swept by the next save in that folder;
// one of a game still running is not.
TEST(Hardening, ASaveSweepsTheTemporaryFilesOfDeadGames) {
  ScratchFolder folder;
  FreshGame(5);
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::string deadFile = ".vellumar-deck-" + std::to_string(dead) + "-0.tmp";
  std::string liveFile = ".vellumar-deck-" + std::to_string(getppid()) + "-3.tmp";
  std::string otherFile = ".vellumar-deck-notes.tmp";
  for (const std::string& name : {deadFile, liveFile, otherFile}) std::ofstream(name) << "x";
  char reason[kReasonCapacity];
  ASSERT_TRUE(SaveRecordFile("deck.dec", 0, reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(deadFile));
  EXPECT_TRUE(std::filesystem::exists(liveFile));
  EXPECT_TRUE(std::filesystem::exists(otherFile));
}

// A name longer than a record's 255 bytes is refused, not cut into another file's name.
TEST(Hardening, ASaveNameLongerThanTheRecordHoldsIsRefused) {
  ScratchFolder folder;
  FreshGame(5);
  std::string name(300, 'n');
  std::string keys = "1"             // player 1
                     + name + "\n";  // the file name
  SessionResult r = RunOnConsole(keys, [] { SaveDeck(); });
  EXPECT_NE(r.output.find("': the name is longer than 255 bytes.\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            0);
}

// A deck kept for another game starts it clean: what the last game left on the cards is gone,
// what the deck itself carries stays.
TEST(Deal, AKeptDeckStartsTheNextGameClean) {
  FreshGame(5);
  RunOnConsole("\n" + kNewDeckKeys, [] { SetUpPlayer(0); });
  PlayerRecord& r = players[0];
  int creature = 0;
  for (int c = 1; c <= DeckSize(0); ++c) {
    if (HasAttribute(0, c, ATTR_CREATURE)) creature = c;
  }
  ASSERT_NE(creature, 0);
  CardStats printed = r.stats[creature];
  r.zone[creature] = ZONE_GRAVEYARD;
  r.previousZone[creature] = ZONE_ATTACK;
  r.tapped[creature] = 1;
  for (int status : {ATTR_DEATH, ATTR_SICKNESS, ATTR_SHIELD}) SetAttribute(0, creature, status);
  r.stats[creature].target = 3;
  r.stats[creature].curPower = 9;
  r.stats[creature].curToughness = -2;
  r.stats[creature].skillTarget = 4;
  r.stats[creature].powerBonus = 5;
  r.stats[creature].toughnessBonus = 6;
  r.stats[creature].combatDamage = 7;
  // A game can end with mana in the pool, and a deck file carries whatever pool bytes it holds.
  r.manaTotal = 7;
  r.manaPool[MANA_GREEN] = 4;
  r.manaPool[MANA_BLACK] = -3;
  RunOnConsole("yn", [] { DealOpeningHand(true, 0); });
  EXPECT_TRUE(r.zone[creature] == ZONE_LIBRARY || r.zone[creature] == ZONE_HAND);
  EXPECT_EQ(r.previousZone[creature], ZONE_LIBRARY);
  EXPECT_EQ(r.tapped[creature], 0);
  for (int status = ATTR_DEATH; status <= ATTR_SHIELD; ++status)
    EXPECT_FALSE(HasAttribute(0, creature, status)) << status;
  const CardStats& now = r.stats[creature];
  EXPECT_EQ(now.target, 0);
  EXPECT_EQ(now.curPower, 0);
  EXPECT_EQ(now.curToughness, 0);
  EXPECT_EQ(now.skillTarget, 0);
  EXPECT_EQ(now.powerBonus, 0);
  EXPECT_EQ(now.toughnessBonus, 0);
  EXPECT_EQ(now.combatDamage, 0);
  EXPECT_EQ(now.power, printed.power);
  EXPECT_EQ(now.toughness, printed.toughness);
  EXPECT_EQ(now.tapAbilityCode, printed.tapAbilityCode);
  EXPECT_TRUE(HasAttribute(0, creature, ATTR_CREATURE));
  EXPECT_EQ(r.manaTotal, 0);
  for (int8_t counter : r.manaPool) EXPECT_EQ(counter, 0);
}

}  // namespace
