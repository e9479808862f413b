// Faults found from outside, each mended: what a record keeps of a line the input left
// unfinished, and the other ones below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "core/session_record.h"
#include "deck/record_transfer.h"
#include "support/play_fixtures.h"
#include "support/process.h"
#include "support/session.h"

namespace {

int GiveSeven(bool line, uint8_t* out, int) {
  if (line) return -1;
  out[0] = '7';
  return 1;
}

// Input that ends in the middle of a line, with an answer given after it: the record ends the
// line, so its replay reads the given answer as the answer it was, not as more of the line.
TEST(MendedFaults, ALineTheInputLeftUnfinishedIsEndedInTheRecord) {
  ScratchFolder folder;
  ASSERT_TRUE(RecordStart("cut.replay", 4, nullptr, 0));
  SessionResult r = RunOnConsole("ab", [] {
    uint8_t line[16];
    int length = 0;
    ConReadLineBytes(line, static_cast<int>(sizeof line), &length);
    ConSetAnswerSource(GiveSeven);
    int key = ConReadKey();
    ConSetAnswerSource(nullptr);
    ConWriteInt(length);
    ConWrite(" ");
    ConWriteInt(key);
  });
  ConSetAnswerSource(nullptr);
  RecordFinish();
  EXPECT_EQ(r.output, "7\n2 55");  // the given key on a line of its own
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(LoadReplay("cut.replay", &replay, problem)) << problem;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), "ab\n7");
}

// A deck saved under the name of the record being written (the record named auto1.dec, or its
// name typed at a save) is refused with a line; the record is kept and still replays.
TEST(MendedFaults, ASaveNeverWritesOverTheLiveRecord) {
  ScratchFolder folder;
  PlayGame(25, PHASE_MAIN1);
  ASSERT_TRUE(RecordStart("auto1.dec", 4, nullptr, 0));
  RecordInput(reinterpret_cast<const uint8_t*>("xy"), 2);
  RecordFlush();
  char reason[kReasonCapacity];
  EXPECT_FALSE(SaveRecordFile("auto1.dec", 0, reason));
  EXPECT_STREQ(reason,
               "Cannot save deck file 'auto1.dec': it is the session record being written.");
  EXPECT_TRUE(SaveRecordFile("auto2.dec", 1, reason)) << reason;  // another name saves
  RecordFinish();
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(LoadReplay("auto1.dec", &replay, problem)) << problem;
  EXPECT_EQ(replay.fileCount, 2);  // the refused save and the other, as the record tells them
}

// The binary with option, its output on /dev/full: its exit status and standard error.
ProcessResult RunIntoAFullDisk(const char* option) {
  ProcessResult result{"", "", -1};
  int err[2];
  if (pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    execl(VELLUMAR_BINARY, VELLUMAR_BINARY, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  char buffer[512];
  ssize_t got;
  while ((got = read(err[0], buffer, sizeof buffer)) > 0)
    result.errors.append(buffer, static_cast<size_t>(got));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// --help and --version whose output cannot be written say so and end with status 1.
TEST(MendedFaults, HelpAndVersionReportAFailedWrite) {
  for (const char* option : {"--help", "--version"}) {
    ProcessResult r = RunIntoAFullDisk(option);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.errors, "vellumar: write error: No space left on device\n") << option;
  }
}

// A refusal keeps its reason and its line end however long the word it quotes: the word is
// shortened, with its length.
TEST(MendedFaults, ErrorLinesKeepTheirReasonAndEndWhateverTheWord) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::string digits(100000, '9');
  const std::string name(5000, 'a');
  const Case cases[] = {
      {{"--seed", digits},
       "vellumar: --seed needs a whole number from 0 to 18446744073709551615, not: " +
           digits.substr(0, 60) + "... (100000 bytes)"},
      {{"--record", name},
       "vellumar: cannot write the session record " + name.substr(0, 60) +
           "... (5000 bytes): File name too long"},
      {{"--colour-wrong"}, "vellumar: unrecognized option '--colour-wrong'"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "");
    EXPECT_EQ(r.status, 2);
    size_t end = r.errors.find('\n');
    ASSERT_NE(end, std::string::npos) << r.errors.substr(0, 200);
    EXPECT_EQ(r.errors.substr(0, end), c.firstLine);
    if (c.args[0] != "--record") {
      EXPECT_EQ(r.errors.substr(end + 1, 6), "Usage:");
    }
  }
}

// A replay on a terminal writes the lines it reads where the terminal once echoed them; into a
// pipe it writes what the recorded session wrote, nothing more.
TEST(MendedFaults, AReplayOnATerminalShowsTheTypedLines) {
  ScratchFolder folder;
  ProcessResult recorded =
      RunGame({"--seed", "2", "--color=never", "--record", "typed.replay"}, "yAnn\nx0\n1\n1\nyyn");
  ASSERT_EQ(recorded.status, 1) << recorded.errors;
  ProcessResult piped = RunGame({"--replay", "typed.replay"}, "");
  EXPECT_EQ(piped.output, recorded.output);
  GameSetUp terminal;
  terminal.onTerminal = true;
  terminal.environment = {"TERM=dumb"};  // no colours, no clearing: the text as it is
  GameProcess game = StartGame({"--replay", "typed.replay"}, terminal);
  ReadToEnd(game);
  WaitForGame(game);
  EXPECT_NE(game.screen.find("Player 0's name is Ann\r\n"), std::string::npos) << game.screen;
  EXPECT_NE(game.screen.find("(25 or 60)[0-default]?0\r\n"), std::string::npos) << game.screen;
}

// Against the computer no file holds the computer's hand or library during the game: both
// automatic saves are written when the game ends (here, when it is quit).
TEST(MendedFaults, TheComputersDeckIsSavedOnlyOnceTheGameEnds) {
  ScratchFolder folder;
  GameProcess game = StartGame({"--computer=1", "--think=4", "--seed", "6", "--color=never"});
  ASSERT_TRUE(Send(game, StartAndSetUpBothPlayers().substr(0, PlayerSetUpKeys().size() + 1)));
  ASSERT_TRUE(ReadUntil(game, "Choose Q,E,S,T,C, ,0..9 ->")) << game.screen;
  ProcessResult during = RunGame({"--list-deck", "auto2.dec"}, "");
  EXPECT_EQ(during.status, 2) << during.output;
  EXPECT_EQ(during.output, "");
  ASSERT_TRUE(Send(game, "Q"));
  ReadToEnd(game);
  EXPECT_EQ(WaitForGame(game), 1);
  EXPECT_NE(game.screen.find("Auto save two deck."), std::string::npos);
  ProcessResult after = RunGame({"--list-deck", "auto2.dec"}, "");
  EXPECT_EQ(after.status, 0) << after.errors;
  EXPECT_NE(after.output.find("Computer"), std::string::npos);
}

}  // namespace
