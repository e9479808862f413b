// A person playing the computer: the menu passes by itself when there is nothing to do, and
// no card of the computer's hand can be read from the screen, which a watched game shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "game/game_loop.h"
#include "solo/auto_pass.h"
#include "solo/solo.h"
#include "support/play_fixtures.h"
#include "support/process.h"
#include "support/session.h"

namespace {

constexpr int kTestThink = 4;

// Ann (player 0, a person) begins her first turn against Bob, the computer, who holds nothing
// and has nothing out. Ann holds a creature she has no mana for, and a land when withLand.
void AnnAgainstTheComputer(bool withLand) {
  PlayGame(25, PHASE_BEGINNING);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {3, 3, 4}, {3, 0, 0, 0, 0, 1});
  if (withLand) PutPlayCard(0, 2, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  players[1].landPlayed = 0;
  players[1].attackDeclared = 0;
}

// Ann's turn with her menus passed by the auto-pass (mode) or by the keys she types.
SessionResult AnnsTurn(bool withLand, AutoPassMode mode, const std::string& keys) {
  AnnAgainstTheComputer(withLand);
  StartSolo(KIND_HUMAN, KIND_COMPUTER, false, kTestThink, 3);
  StartPersonSide(KIND_HUMAN, KIND_COMPUTER, mode, false);
  SessionResult r = RunOnConsole(keys, [] { RunTurn(); });
  StartPersonSide(KIND_HUMAN, KIND_HUMAN, AUTO_PASS_DEFAULT, false);
  ConSetAnswerSource(nullptr);
  return r;
}

TEST(AutoPass, ATurnWithNothingToDoPassesByItselfALandToPlayDoesNot) {
  const std::string zeros(5, '0');  // Ann's UPKEEP, MAIN 1, ATTACK, MAIN 2 and DISCARD
  // Nothing to do: only the Enter at the turn's end is typed, and the screen is the one the
  // typed passes make.
  SessionResult typed = AnnsTurn(false, AUTO_PASS_NO, zeros + "\n");
  ASSERT_EQ(typed.exitCode, -1) << typed.output;
  SessionResult passed = AnnsTurn(false, AUTO_PASS_DEFAULT, "\n");
  EXPECT_EQ(passed.exitCode, -1) << passed.output;
  EXPECT_EQ(passed.output, typed.output);

  // A land to play: UPKEEP passes by itself, MAIN 1 waits for Ann's key.
  SessionResult waiting = AnnsTurn(true, AUTO_PASS_DEFAULT, "");
  EXPECT_EQ(waiting.exitCode, 1);
  const std::string end = "Ann[MAIN 1]";
  size_t lastMenu = waiting.output.rfind("Choose Q,E,S,T,C, ,0..9 ->");
  ASSERT_NE(lastMenu, std::string::npos) << waiting.output;
  EXPECT_EQ(waiting.output.substr(lastMenu), "Choose Q,E,S,T,C, ,0..9 ->\nInput ended.\n");
  EXPECT_NE(waiting.output.rfind(end), std::string::npos);
  EXPECT_GT(waiting.output.rfind(end), waiting.output.rfind("Ann[UPKEEP]")) << waiting.output;
  // Passed by hand, the turn with the land reads as it does without the auto-pass.
  SessionResult byHand = AnnsTurn(true, AUTO_PASS_DEFAULT, "0000\n");
  EXPECT_EQ(byHand.exitCode, -1) << byHand.output;
  EXPECT_EQ(byHand.output, AnnsTurn(true, AUTO_PASS_NO, zeros + "\n").output);
}

// What counts as something to do at Ann's menu, with the same rules the computer's answers
// and plans use: mana is counted from the pool and every untapped source together.
TEST(AutoPass, NothingToDoIsNoLandNoPayableCardNoSkillNoUsefulCombatNoOwnStack) {
  struct Case {
    const char* what;
    void (*set)();
    bool nothing;
  };
  const Case cases[] = {
      {"an empty hand and untapped lands",
       [] {
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       true},
      {"a creature two untapped lands pay for",
       [] {
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
         PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
         PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       false},
      {"a creature one land cannot pay for",
       [] {
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
         PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       true},
      {"the same creature, one land and one mana in the pool",
       [] {
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
         PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
         players[0].manaPool[MANA_GENERIC] = 1;
         players[0].manaTotal = 1;
       },
       false},
      {"mana in the pool and nothing to spend it on",
       [] {
         players[0].manaPool[MANA_GREEN] = 3;
         players[0].manaTotal = 3;
       },
       true},
      {"a land to play",
       [] {
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
       },
       false},
      {"a land in hand after the land of the turn",
       [] {
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
         players[0].landPlayed = 1;
       },
       true},
      {"a creature ready to attack",
       [] {
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2});
       },
       false},
      {"a tapped creature",
       [] {
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2});
         players[0].tapped[1] = 1;
       },
       true},
      {"Bob's turn, an instant one land pays for",
       [] {
         activeIsPlayer0 = false;
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 1}, {0, 0, 0, 0, 0, 1});
         PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       false},
      {"Bob's turn, a sorcery",
       [] {
         activeIsPlayer0 = false;
         PutPlayCard(0, 1, ZONE_HAND, {ATTR_SORCERY, ATTR_DRAW}, {1, 0, 1}, {0, 0, 0, 0, 0, 1});
         PutPlayCard(0, 2, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       true},
      // Bob's entries resolve when Ann passes, unless she can answer them; her own may wait
      // for her to resolve them.
      {"Bob's spell waiting on the stack",
       [] {
         PutPlayCard(1, 1, ZONE_STACK, {ATTR_SORCERY, ATTR_GAIN_LIFE_EFFECT}, {0, 3, 1});
         WaitOnStack(1, 1);
       },
       true},
      {"Bob's spell on the stack and an instant one land pays for",
       [] {
         PutPlayCard(1, 1, ZONE_STACK, {ATTR_SORCERY, ATTR_GAIN_LIFE_EFFECT}, {0, 3, 1});
         WaitOnStack(1, 1);
         PutPlayCard(0, 2, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 1}, {0, 0, 0, 0, 0, 1});
         PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       false},
      {"Ann's own spell waiting on the stack",
       [] {
         PutPlayCard(0, 1, ZONE_STACK, {ATTR_SORCERY, ATTR_GAIN_LIFE_EFFECT}, {0, 3, 1});
         WaitOnStack(0, 1);
       },
       false},
      // An attack gains nothing in UPKEEP (MAIN 1 offers it again) or in MAIN 2.
      {"a creature ready to attack, in UPKEEP",
       [] {
         currentPhase = PHASE_UPKEEP;
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2});
       },
       true},
      {"a creature ready to attack, in MAIN 2",
       [] {
         currentPhase = PHASE_MAIN2;
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2});
       },
       true},
      {"a creature ready to attack and an instant one land pays for, in UPKEEP",
       [] {
         currentPhase = PHASE_UPKEEP;
         PutPlayCard(0, 1, ZONE_PLAY, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2});
         PutPlayCard(0, 2, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 1}, {0, 0, 0, 0, 0, 1});
         PutPlayCard(0, 3, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
       },
       false},
  };
  for (const Case& c : cases) {
    PlayGame(25, PHASE_MAIN1);
    c.set();
    Question q{};
    q.kind = QUESTION_MENU;
    q.player = 0;
    q.flag = true;
    EXPECT_EQ(NothingToDo(q), c.nothing) << c.what;
  }
}

TEST(AutoPass, OptionValues) {
  AutoPassMode mode = AUTO_PASS_DEFAULT;
  EXPECT_TRUE(ParseAutoPass("yes", &mode));
  EXPECT_EQ(mode, AUTO_PASS_YES);
  EXPECT_TRUE(ParseAutoPass("no", &mode));
  EXPECT_EQ(mode, AUTO_PASS_NO);
  for (const char* wrong : {"", "on", "YES", "yes "}) EXPECT_FALSE(ParseAutoPass(wrong, &mode));
  int delay = -1;
  EXPECT_TRUE(ParseDelay("0", &delay));
  EXPECT_EQ(delay, 0);
  EXPECT_TRUE(ParseDelay("60000", &delay));
  EXPECT_EQ(delay, 60000);
  for (const char* wrong : {"", "-1", "60001", "1.5", "99999999999999999999"})
    EXPECT_FALSE(ParseDelay(wrong, &delay)) << wrong;
  ProcessResult bad = RunGame({"--auto-pass=maybe"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors.substr(0, bad.errors.find('\n')),
            "vellumar: --auto-pass takes no or yes, not: maybe");
  bad = RunGame({"--delay", "-5"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors.substr(0, bad.errors.find('\n')),
            "vellumar: --delay takes milliseconds from 0 to 60000, not: -5");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Blank(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

// The hand listings of a transcript, by the player the first line after each one names.
struct HandListings {
  int hiddenComputer = 0;  // the computer's listings whose every card line is blank
  int shownComputer = 0;   // the computer's listings that show a card
  int shownPerson = 0;
  std::vector<int> blankWidths;  // of every blank card line
  int blankDraws = 0;            // the computer's draw= lines without a number
  int numberedDraws = 0;
};

HandListings ReadHandListings(const std::string& output, const std::string& computer,
                              const std::string& person) {
  HandListings seen;
  std::vector<std::string> lines = Lines(output);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("draw=", 0) == 0 && i > 0 &&
        lines[i - 1].find(computer + "-[DRAW]") != std::string::npos) {
      (line.find_first_not_of(' ', 5) == std::string::npos ? seen.blankDraws
                                                           : seen.numberedDraws)++;
    }
    size_t header = line.find("[Hand]");
    if (header == std::string::npos || !Blank(line.substr(0, header))) continue;
    size_t footer = i + 1;
    bool shows = false;
    std::vector<int> widths;
    for (; footer < lines.size(); ++footer) {
      const std::string& card = lines[footer];
      size_t mark = card.find_first_not_of(' ');
      if (mark != std::string::npos && card[mark] == '[') break;  // the footer "[N]"
      if (Blank(card)) {
        widths.push_back(static_cast<int>(card.size()));
      } else {
        shows = true;
      }
    }
    std::string owner;
    for (size_t k = footer + 1; k < lines.size() && owner.empty(); ++k) {
      size_t c = lines[k].find(computer), p = lines[k].find(person);
      if (c != std::string::npos || p != std::string::npos) owner = c < p ? computer : person;
    }
    if (owner == computer && shows) {
      seen.shownComputer++;
    } else if (owner == computer && !widths.empty()) {
      seen.hiddenComputer++;
      seen.blankWidths.insert(seen.blankWidths.end(), widths.begin(), widths.end());
    } else if (shows) {
      seen.shownPerson++;
    }
    i = footer;
  }
  return seen;
}

// Ann plays the computer for four turns, passing, asking for its hand (key 2) in her first
// menu. Watched, both sides are the computer.
TEST(HiddenHand, NoCardOfTheComputersHandCanBeReadWatchedAllAreShown) {
  ScratchFolder folder;
  // The title kept, Ann's set-up with a green deck (the computer sets up player 1), then the
  // computer's hand as key 2 shows it.
  std::string keys = "y" + PlayerSetUpKeys({"Ann", {COLOUR_GREEN}}) + "2";
  for (int turn = 0; turn < 4; ++turn) keys += std::string(12, '0') + "\n";  // Ann passes
  ProcessResult played = RunGame(
      {"--seed", "7", "--computer=1", "--think=4", "--color=never", "--auto-pass=no"}, keys);
  ASSERT_NE(played.output.find("Card on Computer hand = "), std::string::npos) << played.output;
  HandListings seen = ReadHandListings(played.output, "Computer", "Ann");
  EXPECT_EQ(seen.shownComputer, 0) << played.output;
  EXPECT_GE(seen.hiddenComputer, 3);  // the mulligan listing and the DRAW phases
  EXPECT_GE(seen.shownPerson, 3);     // Ann sees her own
  ASSERT_FALSE(seen.blankWidths.empty());
  for (int width : seen.blankWidths) EXPECT_EQ(width, seen.blankWidths[0]);
  EXPECT_GE(seen.blankDraws, 1);
  EXPECT_EQ(seen.numberedDraws, 0);

  ProcessResult watched =
      RunGame({"--seed", "7", "--computer=both", "--think=4", "--color=never"}, "");
  HandListings all = ReadHandListings(watched.output, "Computer", "Automaton");
  EXPECT_EQ(all.hiddenComputer, 0) << watched.output;
  EXPECT_GE(all.shownComputer, 3);
  EXPECT_GE(all.numberedDraws, 1);
  EXPECT_EQ(all.blankDraws, 0);
}

}  // namespace
