// The command line as users type it: both forms of a value, abbreviations, "--", the short
// forms, the messages for what is wrong, and the game options a record keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/session_record.h"
#include "support/process.h"
#include "support/session.h"

namespace {

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The decimal text of a whole number one more or one less (no sign: 0 has no predecessor).
std::string Neighbour(std::string number, int step) {
  int i = static_cast<int>(number.size()) - 1;
  if (step > 0) {
    while (i >= 0 && number[i] == '9') number[i--] = '0';
    if (i < 0) return "1" + number;
    ++number[i];
  } else {
    while (i >= 0 && number[i] == '0') number[i--] = '9';
    --number[i];
    if (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  }
  return number;
}

// Every numeric option's limits as --help writes them ("from A to B") are the ones the parser
// holds: both ends are taken, one past either end is refused.
TEST(Options, EveryLimitTheHelpWritesIsTheParsers) {
  const std::string help = RunGame({"--help"}, "").output;
  for (const char* option : {"--seed", "--think", "--jobs", "--delay", "--self-play"}) {
    size_t at = help.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option << " is not in --help";
    size_t next = help.find("\n  -", at + 1);
    std::istringstream words(help.substr(at, next - at));
    std::vector<std::string> entry;
    for (std::string word; words >> word;) entry.push_back(word);
    std::string low, high;
    for (size_t i = 0; i + 3 < entry.size() && high.empty(); ++i) {
      if (entry[i] == "from" && entry[i + 2] == "to") {
        low = entry[i + 1];
        high = entry[i + 3];
        while (!high.empty() && (high.back() < '0' || high.back() > '9')) high.pop_back();
      }
    }
    ASSERT_FALSE(high.empty()) << option << " writes no limits";
    auto status = [&](const std::string& value) {
      return RunGame({std::string(option) + "=" + value, "--version"}, "").status;
    };
    EXPECT_EQ(status(low), 0) << option << "=" << low;
    EXPECT_EQ(status(high), 0) << option << "=" << high;
    EXPECT_EQ(status(Neighbour(high, 1)), 2) << option << " above " << high;
    if (low != "0") {
      EXPECT_EQ(status(Neighbour(low, -1)), 2) << option << " below " << low;
    }
  }
}

TEST(Options, VersionIsTheOneTheQuitScreenNames) {
  EXPECT_STREQ(kVersionTag, VELLUMAR_PROJECT_VERSION)
      << "CMake's project version follows the game's";
  for (const char* option : {"--version", "-V", "--vers"}) {
    ProcessResult r = RunGame({option}, "");
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.output, std::string("vellumar ") + kVersionTag + "\n") << option;
  }
}

TEST(Options, HelpHasAShortFormAndAnAbbreviation) {
  ProcessResult help = RunGame({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("-h, --help"), std::string::npos);
  EXPECT_NE(help.output.find("-V, --version"), std::string::npos);
  for (const char* option : {"-h", "--he"}) EXPECT_EQ(RunGame({option}, "").output, help.output);
}

// Every spelling of the same options plays the same session.
TEST(Options, ValuesAfterAnEqualsSignOrAsTheNextWordAndAbbreviated) {
  const std::string keys = "y\n";  // the title, then the input ends at player 0's name
  ProcessResult plain = RunGame({"--seed=11", "--color=always"}, keys);
  EXPECT_EQ(plain.status, 1);
  ASSERT_NE(plain.output.find("Player 0's name is "), std::string::npos);
  const std::vector<std::vector<std::string>> spellings = {
      {"--seed", "11", "--color", "always"},
      {"--see=11", "--col=always"},  // "--se" alone is shared by --seed and --self-play
      {"--color=always", "--seed=11", "--"},
  };
  for (const auto& args : spellings) {
    ProcessResult r = RunGame(args, keys);
    EXPECT_EQ(r.status, plain.status) << args[0];
    EXPECT_EQ(r.output, plain.output) << args[0];
    EXPECT_EQ(r.errors, "") << args[0];
  }
}

TEST(Options, WrongOptionsAreNamedTheWayGnuProgramsNameThemAndEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // the first line on standard error
  };
  const Case cases[] = {
      {{"--colour"}, "vellumar: unrecognized option '--colour'"},
      {{"--c=never"},
       "vellumar: option '--c=never' is ambiguous; possibilities: '--color' '--computer' "
       "'--computer-deck'"},
      {{"--help=all"}, "vellumar: option '--help' doesn't allow an argument"},
      {{"-x"}, "vellumar: invalid option -- 'x'"},
      {{"--seed", "3", "extra"}, "vellumar: extra operand 'extra'"},
      {{"--", "--seed=3"}, "vellumar: extra operand '--seed=3'"},
      // A missing or wrong value is named with the option, as it always was.
      {{"--seed"}, "vellumar: --seed needs a whole number from 0 to 18446744073709551615, not: "},
      {{"--seed=-1"},
       "vellumar: --seed needs a whole number from 0 to 18446744073709551615, not: -1"},
      {{"--seed", "18446744073709551616"},
       "vellumar: --seed needs a whole number from 0 to 18446744073709551615, not: "
       "18446744073709551616"},
      {{"--color=sometimes"}, "vellumar: --color takes auto, always or never, not: sometimes"},
      {{"--computer", "2"}, "vellumar: --computer takes 0, 1 or both, not: 2"},
      {{"--think=0"},
       "vellumar: --think needs a whole number of continuations from 1 to 100000, or two of "
       "them as A,B, not: 0"},
      {{"--self-play=x"},
       "vellumar: --self-play needs a number of games from 1 to 100000000, not: x"},
      {{"--players=greedy"},
       "vellumar: --players takes two of computer, greedy, random as A,B, not: greedy"},
      {{"--list-deck"}, "vellumar: --list-deck needs a file name"},
      {{"--self-play=1", "--record=r"},
       "vellumar: --self-play plays without a screen: it neither records nor replays"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "");
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.output, "") << c.error;
    EXPECT_EQ(FirstLine(r.errors), c.error);
    EXPECT_NE(r.errors.find("Usage: vellumar"), std::string::npos) << c.error;
  }
}

// A record keeps each game option as one word, however it was typed, and its replay takes
// them through the same parser.
TEST(Options, ARecordKeepsTheGameOptionsWhole) {
  ScratchFolder folder;
  ProcessResult made = RunGame(
      {"--seed", "7", "--computer", "1", "--th", "4", "--color", "never", "--record", "c.replay"},
      "y\n");
  ASSERT_EQ(made.status, 1) << made.errors;
  std::ifstream file("c.replay");
  std::stringstream text;
  text << file.rdbuf();
  // Each line without the check it ends with.
  std::string lines;
  for (std::string line; std::getline(text, line);) lines += line.substr(0, line.rfind(' ')) + "\n";
  EXPECT_EQ(lines.rfind("vellumar replay 3\nseed 7\ngame 0.21.03.2005 3\noption --computer=1\n"
                        "option --think=4\noption --color=never\nkeys ",
                        0),
            0u)
      << lines;
  ProcessResult again = RunGame({"--replay", "c.replay"}, "");
  EXPECT_EQ(again.status, made.status);
  EXPECT_EQ(again.output, made.output);
}

// A replay file's option words go through the same parser: the two-word form of older
// records plays as it did, and only the options that change the game are taken.
TEST(Options, AReplayFilesWordsAreParsedLikeTheCommandLine) {
  ScratchFolder folder;
  const std::string keys = "y\n";
  ProcessResult direct = RunGame({"--seed=7", "--computer=1", "--think=4", "--color=never"}, keys);
  const char* twoWords[] = {"--computer", "1", "--think", "4", "--color=never"};
  ASSERT_TRUE(WriteReplayFile("old.replay", 7, twoWords, 5,
                              reinterpret_cast<const uint8_t*>(keys.data()), keys.size()));
  ProcessResult replayed = RunGame({"--replay", "old.replay"}, "");
  EXPECT_EQ(replayed.status, direct.status) << replayed.errors;
  EXPECT_EQ(replayed.output, direct.output);
  for (const char* word : {"--seed=3", "-h", "--colour=never", "stray"}) {
    ASSERT_TRUE(WriteReplayFile("bad.replay", 7, &word, 1, nullptr, 0));
    ProcessResult refused = RunGame({"--replay", "bad.replay"}, "");
    EXPECT_EQ(refused.status, 2) << word;
    EXPECT_EQ(refused.errors, std::string("vellumar: replay file bad.replay refused: an option "
                                          "this game does not know: ") +
                                  word + "\n");
  }
}

// More game options than a record holds are refused before anything is played.
TEST(Options, TooManyGameOptions) {
  std::vector<std::string> args(kReplayMaxOptions + 1, "--think=2");
  ProcessResult r = RunGame(args, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(FirstLine(r.errors), "vellumar: too many options: --think=2");
}

}  // namespace
