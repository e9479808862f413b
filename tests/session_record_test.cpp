// Session records: a recorded session replays to the same bytes, on the memory console and in
// the real binary; a damaged replay file is refused; a record survives a signal.
#include "core/session_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "game/game_loop.h"
#include "support/process.h"
#include "support/session.h"
#include "support/soak_driver.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The recorded input of the replay file at path; fails the test when it is refused.
std::string RecordedInput(const std::string& path, Replay* replay) {
  char problem[kReplayProblemCapacity];
  EXPECT_TRUE(LoadReplay(path.c_str(), replay, problem)) << problem;
  return std::string(reinterpret_cast<const char*>(replay->input), replay->inputLength);
}

// Both set-ups with the kept plan in one colour, then the menus of one turn passed, and a
// name that needs escapes: UTF-8, a backslash, a carriage return, an Escape; player 1's name
// is longer than a name holds and than one keys line.
std::string SessionScript() {
  std::string script = "y";                // keep the terminal's size
  script += "Ann \\ \xce\xa9\r\x1b\n";     // player 0's name
  script += "x0\n1\n1\n";                  // a new deck from the kept plan, in colour 1
  script += "yyn";                         // keep it, shuffle, keep the hand
  script += std::string(300, 'b') + "\n";  // player 1's name
  script += "x0\n1\n2\nyyn";               // likewise, in colour 2
  script += "0000000000";                  // both pass the five menus of the first turn
  script += "\n";                          // Please enter to continued...
  return script;
}

TEST(SessionRecord, ReplayOnTheMemoryConsoleWritesTheRecordedBytes) {
  ScratchFolder folder;
  std::string script = SessionScript();
  const char* options[] = {"--color=never"};
  ASSERT_TRUE(RecordStart("game.replay", 77, options, 1));
  FreshGame(77);
  SessionResult played = RunOnConsole(script, [] { RunSession(); });
  EXPECT_FALSE(RecordActive()) << "Shutdown completes the record";
  ASSERT_EQ(played.exitCode, 1) << "the script runs out";
  ASSERT_NE(played.output.find("Please enter to continued..."), std::string::npos) << played.output;

  Replay replay;
  std::string input = RecordedInput("game.replay", &replay);
  EXPECT_EQ(input, script) << "every byte read, and nothing else";
  EXPECT_EQ(replay.seed, 77u);
  ASSERT_EQ(replay.optionCount, 1);
  EXPECT_STREQ(replay.options[0], "--color=never");

  FreshGame(replay.seed);
  SessionResult again = RunOnConsole(input, [] { RunSession(); });
  EXPECT_EQ(again.exitCode, played.exitCode);
  EXPECT_EQ(again.output, played.output);
}

// The real binary, its input from a pipe: one session ends with the quit key before its keys
// run out (the keys after it are never read, so never recorded), one at the end of its input.
TEST(SessionRecord, TheBinaryReplaysItsRecordByteForByte) {
  ScratchFolder folder;
  struct Case {
    std::string keys;
    size_t readLength;  // bytes of keys the game reads
    int status;
  };
  std::string setUp = StartAndSetUpBothPlayers({"", {COLOUR_WHITE}}, {"", {COLOUR_BLUE}});
  const Case cases[] = {
      {setUp + "00"
               "Q"
               "never read",
       setUp.size() + 3, 1},  // quit from the MAIN 1 menu
      {setUp + "00"
               "1",
       setUp.size() + 3, 1},  // input ends in the menu
  };
  for (const Case& c : cases) {
    std::remove("r.replay");  // a record is only ever written as a new file
    ProcessResult played =
        RunGame({"--seed", "21", "--color=never", "--record", "r.replay"}, c.keys);
    ASSERT_EQ(played.status, c.status) << played.errors;
    Replay replay;
    EXPECT_EQ(RecordedInput("r.replay", &replay), c.keys.substr(0, c.readLength));
    // The keyboard is not read during a replay: these keys would change the session.
    ProcessResult again = RunGame({"--replay", "r.replay"}, "Q\n\n");
    EXPECT_EQ(again.status, played.status) << again.errors;
    EXPECT_EQ(again.output, played.output);
    EXPECT_EQ(again.errors, "");
  }
  // A replay ends where its recording does, through the end of input.
  ProcessResult ended = RunGame({"--replay", "r.replay"}, "");
  EXPECT_EQ(ended.output.substr(ended.output.size() - 13), "Input ended.\n");
}

// The computer's answers are in the record with the human's, and a replay gives them back as
// they were, in their places, without thinking again: the same bytes.
TEST(SessionRecord, AGameWithTheComputerReplaysItsAnswers) {
  ScratchFolder folder;
  // The title kept and Ann's set-up with a green deck; the computer sets up player 1.
  std::string keys = "y" + PlayerSetUpKeys({"Ann", {COLOUR_GREEN}});
  for (int turn = 0; turn < 4; ++turn) keys += std::string(12, '0') + "\n";  // Ann passes
  ProcessResult played = RunGame(
      {"--seed", "7", "--computer=1", "--think=4", "--color=never", "--record", "c.replay"}, keys);
  ASSERT_NE(played.output.find("Player 1's name is Computer"), std::string::npos) << played.output;
  Replay replay;
  std::string recorded = RecordedInput("c.replay", &replay);
  EXPECT_GT(recorded.size(), keys.size()) << "the computer's answers are recorded too";
  ProcessResult again = RunGame({"--replay", "c.replay"}, "");
  EXPECT_EQ(again.status, played.status) << again.errors;
  EXPECT_EQ(again.output, played.output);
}

// A game ended by a signal while it waits leaves a complete record of what it read.
TEST(SessionRecord, ASignalLeavesTheRecordComplete) {
  ScratchFolder folder;
  GameProcess game = StartGame({"--seed", "4", "--color=never", "--record", "cut.replay"});
  ASSERT_GT(game.pid, 0);
  std::string keys = "yAnn\n";  // the title key, then the name
  ASSERT_TRUE(Send(game, keys));
  // Wait for the deck question that follows the name: every key is read by then.
  EXPECT_TRUE(ReadUntil(game, "new Deck ok?"));
  kill(game.pid, SIGTERM);
  EXPECT_EQ(WaitForGame(game), 128 + SIGTERM);
  Replay replay;
  EXPECT_EQ(RecordedInput("cut.replay", &replay), keys);
}

long Count(const std::string& text, const std::string& marker) {
  long count = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
    ++count;
  return count;
}

// The soak's findings are replay files: a soak session's keys, saved as its driver saves them,
// play the same session in the binary (each run in a folder of its own, for the deck files).
TEST(SessionRecord, ASoakSessionReplaysInTheBinary) {
  SoakSession soak;
  std::string file;
  {
    ScratchFolder folder;
    soak = PlaySoakSession(38, 0);
    const char* options[] = {"--color=never"};
    ASSERT_TRUE(WriteReplayFile("soak.replay", 38, options, 1,
                                reinterpret_cast<const uint8_t*>(soak.keys.data()),
                                soak.keys.size()));
    file = ReadFile("soak.replay");
  }
  ASSERT_GT(soak.turns, 0) << "the session plays turns";
  ScratchFolder folder;
  WriteFile("soak.replay", file);
  ProcessResult replayed = RunGame({"--replay", "soak.replay"}, "");
  EXPECT_EQ(replayed.status, soak.exitCode);
  EXPECT_EQ(Count(replayed.output, "Please enter to continued..."), soak.turns);
  EXPECT_EQ(Count(replayed.output, "[Stack resolve]="), soak.pushes);
}

// A good file to damage: two options, and keys that need escapes.
std::string GoodFile(const std::string& input = "y\nAnn\n\x1b\\") {
  ScratchFolder folder;
  const char* options[] = {"--color=never", "--x=a b\\"};
  EXPECT_TRUE(WriteReplayFile("good.replay", 42, options, 2,
                              reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  return ReadFile("good.replay");
}

// Bytes parsed from a buffer of exactly their size, so that a read past them is caught; the
// replay points into text.
struct Parsed {
  std::vector<char> text;
  Replay replay{};
  bool ok = false;
  std::string problem;
};
Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  parsed.text.assign(bytes.begin(), bytes.end());
  char reason[kReplayProblemCapacity];
  parsed.ok = ParseReplay(parsed.text.data(), parsed.text.size(), &parsed.replay, reason);
  parsed.problem = reason;
  return parsed;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SessionRecord, EveryByteValueSurvivesTheFile) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  all += "\n\\n\\\\x41";  // text that looks like escapes
  Parsed parsed = Parse(GoodFile(all));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const Replay& replay = parsed.replay;
  EXPECT_EQ(replay.seed, 42u);
  ASSERT_EQ(replay.optionCount, 2);
  EXPECT_STREQ(replay.options[0], "--color=never");
  EXPECT_STREQ(replay.options[1], "--x=a b\\");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), all);
}

TEST(SessionRecord, ADamagedFileIsRefusedWithItsReason) {
  std::string good = GoodFile();
  ASSERT_EQ(good,
            "vellumar replay 1\nseed 42\noption --color=never\noption --x=a b\\\\\n"
            "keys y\\n\nkeys Ann\\n\nkeys \\x1b\\\\\nend 8 " +
                good.substr(good.size() - 17));
  struct Case {
    std::string text;
    const char* problem;  // part of the reason given
  };
  const Case cases[] = {
      {"", "empty"},
      {Replaced(good, "replay 1", "replay 3"), "format version this game does not know: 3"},
      {Replaced(good, "replay 1", "replays 1"), "not a replay file"},
      {Replaced(good, "seed 42", "seed 4x2"), "line 2: the second line must be"},
      {Replaced(good, "seed 42", "seed 18446744073709551616"), "line 2:"},
      {Replaced(good, "\\x1b", "\\x1g"), "line 7: a broken escape"},
      {Replaced(good, "\\x1b\\\\", "\\x1b\\"), "line 7: a broken escape"},
      {Replaced(good, "option --x", "option --\\q"), "line 4: a broken escape"},
      {Replaced(good, "Ann", "Anm"), "line 8: the keys do not match their checksum"},
      {Replaced(good, "Ann", "Annn"), "line 8: the keys are not as many"},
      {Replaced(good, "keys Ann", "key Ann"), "line 6: a line of a kind no replay file holds"},
      {Replaced(good, "keys Ann\\n\n", "keys Ann\\n\noption --late\n"), "line 7: an option after"},
      {Replaced(good, "Ann", "A\tn"), "line 6: a byte that is not printable text"},
      {Replaced(good, "option --x=a b\\\\", "option \\x00"), "line 4: an empty, overlong"},
      {good.substr(0, good.find("end ")), "cut short (no end line)"},
      {good + "more\n", "line 9: text after the end line"},
      {Replaced(good, "end 8 ", "end 8 0"), "line 8: the end line must give"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.text);
    EXPECT_FALSE(parsed.ok) << c.text;
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem << " for\n"
                                                                 << c.text;
  }
  // However the file is cut short, it is refused.
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(Parse(good.substr(0, length)).ok) << length;
  EXPECT_TRUE(Parse(good).ok);
}

// The binary refuses what it cannot replay or record, before any game output.
TEST(SessionRecord, TheBinaryRefusesWhatItCannotReplayOrRecord) {
  ScratchFolder folder;
  WriteFile("damaged.replay", Replaced(GoodFile(), "Ann", "Anm"));
  const char* unknownOption[] = {"--frobnicate"};
  ASSERT_TRUE(WriteReplayFile("unknown.replay", 1, unknownOption, 1, nullptr, 0));
  WriteFile("big.replay", std::string(kReplayFileCapacity + 1, 'k'));
  struct Case {
    std::vector<std::string> args;
    const char* error;  // the start of the refusal
  };
  const Case cases[] = {
      {{"--replay", "damaged.replay"},
       "vellumar: replay file damaged.replay refused: line 8: the keys do not match"},
      {{"--replay=unknown.replay"},
       "vellumar: replay file unknown.replay refused: an option this game does not know: "
       "--frobnicate\n"},
      {{"--replay", "big.replay"}, "vellumar: replay file big.replay refused: larger than 4194304"},
      {{"--replay", "none.replay"}, "vellumar: replay file none.replay refused: cannot be opened"},
      {{"--replay", "."}, "vellumar: replay file . refused: not a regular file\n"},
      {{"--seed", "3", "--replay", "damaged.replay"},
       "vellumar: --replay takes the seed and the game options from its file\n"},
      {{"--record", "/dev/full"},
       "vellumar: cannot write the session record /dev/full: File exists\n"},
      {{"--record"}, "vellumar: --record needs a file name\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "y\n");
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.output, "") << c.args[0];
    EXPECT_EQ(r.errors.rfind(c.error, 0), 0u) << r.errors;
  }
}

}  // namespace
