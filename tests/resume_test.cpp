// Games kept and taken up again: the real binary killed in the middle of a turn and taken up
// with the rest of its keys ends as the game never stopped; the games folder keeps the newest
// sessions; its list names who played and how each stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/session_record.h"
#include "support/process.h"
#include "support/session.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Collects what the game writes until it has been quiet for a moment: it waits for a key.
void Settle(GameProcess& game) {
  size_t seen = 0;
  do {
    seen = game.screen.size();
    ReadUntilScreen(
        game, [&](const std::string& screen) { return screen.size() > seen; }, 80);
  } while (game.screen.size() > seen && game.output >= 0);
}

// Types the answers from..to one at a time, each once the game waits.
void Type(GameProcess& game, const std::vector<std::string>& answers, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    ASSERT_TRUE(Send(game, answers[i])) << i;
    Settle(game);
  }
}

// The person's answers against the computer: the set-up, then menus and pauses.
std::vector<std::string> PersonAnswers() {
  std::vector<std::string> answers = {"y", "Ann\n", "x", "0\n", "1\n", "1\n", "y", "y", "n"};
  for (int i = 0; i < 14; ++i) answers.push_back(i % 5 == 4 ? "\n" : "0");
  return answers;
}

// The last line of the screen that begins with prefix.
std::string LastLine(const std::string& screen, const std::string& prefix) {
  size_t at = screen.rfind("\n" + prefix);
  if (at == std::string::npos) return "";
  size_t end = screen.find('\n', at + 1);
  return screen.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// A game against the computer on a terminal, killed (SIGKILL) in its second turn and taken up
// again with the rest of the person's keys, ends as the same game played without a stop: the
// same record, byte for byte (the same keys, the computer's same choices, the same turns) and
// the same board on the screen.
TEST(Resume, AGameKilledMidTurnAndTakenUpEndsAsIfNeverStopped) {
  ScratchFolder folder;
  const std::vector<std::string> answers = PersonAnswers();
  const std::vector<std::string> args = {"--seed",       "11",        "--color=never",
                                         "--computer=1", "--think=4", "--record"};
  GameSetUp terminal;
  terminal.onTerminal = true;

  std::vector<std::string> whole = args;
  whole.push_back("whole.replay");
  GameProcess uncut = StartGame(whole, terminal);
  ASSERT_GT(uncut.pid, 0);
  Settle(uncut);
  Type(uncut, answers, 0, answers.size());
  WaitForGame(uncut);  // its terminal hung up: the record ends as stopped

  std::vector<std::string> cutArgs = args;
  cutArgs.push_back("cut.replay");
  GameProcess killed = StartGame(cutArgs, terminal);
  ASSERT_GT(killed.pid, 0);
  Settle(killed);
  const size_t killedAt = 14;  // the set-up and five menus in
  Type(killed, answers, 0, killedAt);
  kill(killed.pid, SIGKILL);
  EXPECT_EQ(WaitForGame(killed), 128 + SIGKILL);
  std::string cut = ReadFile("cut.replay");
  EXPECT_EQ(cut.find("\nend "), std::string::npos) << "a kill leaves no end line";
  EXPECT_NE(cut.find("\nturn 2 "), std::string::npos) << "killed in the second turn";
  EXPECT_EQ(cut.find("\nturn 3 "), std::string::npos) << "killed in the second turn";

  GameProcess resumed = StartGame({"--resume=cut.replay"}, terminal);
  ASSERT_GT(resumed.pid, 0);
  Settle(resumed);
  EXPECT_NE(resumed.screen.find("Choose Q,E,S,T,C, ,0..9 ->"), std::string::npos)
      << "the question waiting is on the screen:\n"
      << resumed.screen;
  Type(resumed, answers, killedAt, answers.size());
  WaitForGame(resumed);

  std::string expected = ReadFile("whole.replay");
  ASSERT_NE(expected.find("\nturn 3 "), std::string::npos) << "the game goes into its third turn";
  EXPECT_EQ(ReadFile("cut.replay"), expected);
  for (const char* board : {"Ann: life", "Computer: life"}) {
    EXPECT_EQ(LastLine(resumed.screen, board), LastLine(uncut.screen, board)) << board;
    EXPECT_NE(LastLine(resumed.screen, board), "") << board;
  }
}

// Against the computer, U at the person's menu takes back his last menu answer (here P, which
// switched whose numbers the menu takes) and everything after it: the menu before shows again
// and the game goes on from there as if the answer had never been given, its record the same
// byte for byte. In the hot-seat the key does nothing and is kept as any other.
TEST(Resume, TakingBackLeavesTheGameAsIfTheAnswerWasNeverGiven) {
  ScratchFolder folder;
  const std::vector<std::string> answers = PersonAnswers();
  const std::vector<std::string> args = {"--seed",       "12",        "--color=never",
                                         "--computer=1", "--think=4", "--record"};
  GameSetUp terminal;
  terminal.onTerminal = true;
  auto play = [&](const std::string& file, const std::vector<std::string>& keys) {
    std::vector<std::string> withFile = args;
    withFile.push_back(file);
    GameProcess game = StartGame(withFile, terminal);
    Settle(game);
    Type(game, keys, 0, keys.size());
    WaitForGame(game);
    return game.screen;
  };
  std::string plain = play("plain.replay", answers);
  std::vector<std::string> takenBack(answers.begin(), answers.begin() + 9);  // the set-up
  takenBack.push_back("P");
  takenBack.push_back("U");
  takenBack.insert(takenBack.end(), answers.begin() + 9, answers.end());
  std::string back = play("back.replay", takenBack);
  std::string expected = ReadFile("plain.replay");
  ASSERT_NE(expected.find("\nturn 2 "), std::string::npos);
  EXPECT_EQ(ReadFile("back.replay"), expected);
  for (const char* board : {"Ann: life", "Computer: life"})
    EXPECT_EQ(LastLine(back, board), LastLine(plain, board)) << board;

  ProcessResult hotSeat = RunGame({"--seed", "12", "--color=never", "--record", "hot.replay"},
                                  "yAnn\nx0\n1\n1\nyynBob\nx0\n1\n2\nyynPU0");
  EXPECT_EQ(hotSeat.status, 1);
  EXPECT_NE(ReadFile("hot.replay").find("\nkeys U "), std::string::npos);
}

// A record of the current format written line by line, each line given its check (the FNV-1a
// of the file before it and of its own text), as the game writes them.
std::string Signed(const std::vector<std::string>& lines) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&hash](const std::string& bytes) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  };
  std::string file;
  for (const std::string& line : lines) {
    uint64_t check = hash;
    for (unsigned char byte : line) check = (check ^ byte) * 0x100000001b3ull;
    char digits[24];
    std::snprintf(digits, sizeof digits, " %016llx\n", static_cast<unsigned long long>(check));
    add(line + digits);
    file += line + digits;
  }
  return file;
}

// What the game cannot take up is refused with one line, before anything is played: a record of
// an earlier format, of another version of the game, of a game on two screens, one cut before
// its options, and --resume with other options.
TEST(Resume, WhatCannotBeTakenUpIsRefusedWithALine) {
  ScratchFolder folder;
  std::ofstream("old.replay") << ReadFile(std::string(VELLUMAR_SOURCE_DIR) +
                                          "/tests/corpus/replay_files/save_then_load.replay");
  std::ofstream("other.replay") << Signed(
      {"vellumar replay 3", "seed 4", "game 9.99.99 0", "keys y", "end 1 stopped 1"});
  std::ofstream("two.replay") << Signed(
      {"vellumar replay 3", "seed 4", "game 0.21.03.2005 1", "option --host", "keys y"});
  std::ofstream("cut.replay") << Signed(
      {"vellumar replay 3", "seed 4", "game 0.21.03.2005 2", "option --color=never"});
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--resume=old.replay"},
       "vellumar: cannot take up old.replay: a record of an earlier format can be replayed, not "
       "taken up\n"},
      {{"--resume=other.replay"},
       "vellumar: cannot take up other.replay: it was made by another version of the game: "
       "9.99.99\n"},
      {{"--resume=two.replay"},
       "vellumar: cannot take up two.replay: a game on two screens cannot be taken up again at "
       "one\n"},
      {{"--resume=cut.replay"},
       "vellumar: cannot take up cut.replay: the record was cut before its options were all "
       "written: it holds no game\n"},
      {{"--resume=other.replay", "--seed=3"},
       "vellumar: --resume takes the seed and the game options from its record, and writes on "
       "into it: it takes no other option but --jobs\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "y\n");
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.output, "") << c.args[0];
    EXPECT_EQ(r.errors, c.error);
  }
  EXPECT_EQ(RunGame({"--replay=other.replay"}, "").status, 1) << "a replay takes it all the same";
}

// ---- The games folder ------------------------------------------------------------------------

constexpr const char* kGames = "state/vellumar/games";

// The name of the i-th of the sessions laid in the folder, oldest first.
std::string OldSession(int i) {
  char micros[16];
  std::snprintf(micros, sizeof micros, "%06d", i);
  return std::string(kGames) + "/2020-01-01_00-00-00." + micros + ".replay";
}

// The session files in folder.
long CountSessions(const std::string& folder) {
  long count = 0;
  std::string command = "ls " + folder + " | grep -c '^20.*\\.replay$'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
    pclose(pipe);
  }
  return count;
}

long ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_mode & 0777) : -1;
}

// Runs the binary with the games folder in the scratch folder (the child takes the setting from
// here; it is put back after).
ProcessResult RunInState(const std::string& state, const std::vector<std::string>& args,
                         const std::string& input) {
  const char* before = getenv("XDG_STATE_HOME");
  std::string kept = before != nullptr ? before : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  ProcessResult result = RunGame(args, input);
  if (before != nullptr) {
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  return result;
}

ProcessResult RunKept(const std::vector<std::string>& args, const std::string& input) {
  char here[4096];
  return RunInState(std::string(getcwd(here, sizeof here)) + "/state", args, input);
}

// Every game is kept in a folder made for it (0700, the file 0600); a folder of more than a
// hundred sessions loses its oldest as a new one starts, and nothing else it holds; a folder
// that cannot be made leaves the game playing, and one line says at the end it was not kept.
TEST(KeptGames, TheFolderKeepsTheNewestHundred) {
  ScratchFolder folder;
  ProcessResult first = RunKept({"--seed", "1", "--color=never"}, "yAnn\n");
  EXPECT_EQ(first.status, 1) << first.errors;
  EXPECT_EQ(first.errors, "");
  EXPECT_EQ(ModeOf("state/vellumar"), 0700);
  EXPECT_EQ(ModeOf(kGames), 0700);
  ASSERT_EQ(CountSessions(kGames), 1);
  for (int i = 0; i < 105; ++i) std::ofstream(OldSession(i)) << "old";
  std::ofstream(std::string(kGames) + "/notes.txt") << "mine";
  ProcessResult again = RunKept({"--seed", "1", "--color=never"}, "y");
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(CountSessions(kGames), 100);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ModeOf(OldSession(i)), -1) << i;  // 107: seven go
  EXPECT_EQ(ReadFile(std::string(kGames) + "/notes.txt"), "mine");
  EXPECT_EQ(ModeOf(OldSession(7)), 0644 & ~static_cast<long>(umask(022)));

  // No folder can be made in /proc.
  ProcessResult game = RunInState("/proc/none", {"--seed", "1", "--color=never"}, "yAnn\n");
  EXPECT_EQ(game.status, 1);
  EXPECT_NE(game.output.find("new Deck ok?"), std::string::npos) << "it plays on";
  EXPECT_EQ(game.errors.rfind("vellumar: this session was not kept: ", 0), 0u) << game.errors;
  EXPECT_EQ(game.errors.find('\n'), game.errors.size() - 1) << "one line: " << game.errors;
  RunKept({"--no-record", "--seed", "1"}, "y");
  EXPECT_EQ(CountSessions(kGames), 100) << "--no-record keeps nothing";
}

// A kept record that can no longer be written (here: past a limit on file sizes) stops, and the
// game plays on to its own end, then says in one line that the session was not kept; a record
// the player asked for with --record ends the game instead (tested with the other failed writes).
TEST(KeptGames, AFailedWriteLetsTheGamePlayOn) {
  ScratchFolder folder;
  std::ofstream("keys") << "y\nx0\n1\n1\nyyn\nx0\n1\n2\nyyn" + std::string(4000, '0');
  char here[4096];
  std::string state = std::string(getcwd(here, sizeof here)) + "/state";
  pid_t child = fork();
  if (child == 0) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    rlimit limit = {4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    dup2(open("keys", O_RDONLY), 0);
    dup2(open("/dev/null", O_WRONLY), 1);
    dup2(open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    execl(VELLUMAR_BINARY, VELLUMAR_BINARY, "--seed", "4", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the input ran out";
  EXPECT_EQ(ReadFile("errors"), "vellumar: this session was not kept: File too large\n");
  ASSERT_EQ(CountSessions(kGames), 1) << "the record stays";
  for (const auto& entry : std::filesystem::directory_iterator(kGames)) {
    Replay replay;
    char problem[kReplayProblemCapacity];
    EXPECT_TRUE(LoadReplay(entry.path().c_str(), &replay, problem)) << problem;
    EXPECT_EQ(replay.ending, ENDING_NONE) << "unfinished, read up to where it stopped";
    EXPECT_GT(replay.inputLength, 0u);
  }
}

// A record written through the record's own calls, as a game of its options would leave it.
void MakeRecord(const std::string& name, std::vector<const char*> options,
                std::vector<std::string> players, int turns, int winner, bool finished) {
  std::string path = std::string(kGames) + "/" + name;
  ASSERT_TRUE(RecordStart(path.c_str(), 3, options.data(), static_cast<int>(options.size())));
  for (int p = 0; p < 2; ++p)
    RecordPlayerName(p, reinterpret_cast<const uint8_t*>(players[p].data()),
                     static_cast<int>(players[p].size()));
  for (int turn = 1; turn <= turns; ++turn) RecordTurn(turn);
  if (winner >= 0) RecordGameWon(winner);
  if (finished) {
    RecordFinish();
  } else {
    RecordFlush();
    RecordDetach();  // killed: no end line
  }
}

// The list names each session, newest first, with who played it, the turn it reached and how it
// stands, then the person's games against the computer by level; --resume alone takes up the
// newest unfinished one and says which, and with none says so in one line.
TEST(KeptGames, TheListAndTheNewestUnfinished) {
  ScratchFolder folder;
  ASSERT_EQ(system("mkdir -p state/vellumar/games"), 0);
  MakeRecord("2026-12-30_10-00-00.000000.replay", {"--computer=1", "--level=easy"},
             {"Ann", "Computer"}, 5, 0, true);
  MakeRecord("2026-12-31_10-00-00.000000.replay", {"--computer=1", "--level=easy"},
             {"Ann", "Computer"}, 9, 1, true);
  MakeRecord("2027-01-01_10-00-00.000000.replay", {"--computer=0", "--level=hard"},
             {"Computer", "Ann"}, 3, -1, false);
  MakeRecord("2027-01-02_10-00-00.000000.replay", {}, {"Ann", "Bob"}, 2, -1, true);
  ProcessResult list = RunKept({"--games"}, "");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.output,
            "2027-01-02 10:00:00 UTC  Ann (person) against Bob (person)  turn 2  quit  "
            "2027-01-02_10-00-00.000000.replay\n"
            "2027-01-01 10:00:00 UTC  Computer (computer, hard) against Ann (person)  turn 3  "
            "unfinished  2027-01-01_10-00-00.000000.replay\n"
            "2026-12-31 10:00:00 UTC  Ann (person) against Computer (computer, easy)  turn 9  "
            "won by Computer  2026-12-31_10-00-00.000000.replay\n"
            "2026-12-30 10:00:00 UTC  Ann (person) against Computer (computer, easy)  turn 5  "
            "won by Ann  2026-12-30_10-00-00.000000.replay\n"
            "Against the computer (your games won and lost):\n"
            "  easy: 1 won, 1 lost\n"
            "  hard: 0 won, 0 lost\n");

  ProcessResult resumed = RunKept({"--resume"}, "");
  EXPECT_EQ(resumed.status, 1) << resumed.errors;
  EXPECT_NE(resumed.errors.find("vellumar: taking up "), std::string::npos) << resumed.errors;
  EXPECT_NE(resumed.errors.find("2027-01-01_10-00-00.000000.replay\n"), std::string::npos)
      << resumed.errors;
  std::remove((std::string(kGames) + "/2027-01-01_10-00-00.000000.replay").c_str());
  ProcessResult none = RunKept({"--resume"}, "");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.errors.rfind("vellumar: no unfinished game is kept in ", 0), 0u)
      << none.errors << none.output;
  EXPECT_EQ(none.errors.find('\n'), none.errors.size() - 1) << none.errors;
}

}  // namespace
