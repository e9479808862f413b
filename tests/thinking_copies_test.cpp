// The computer's thinking copies under signals, on a pseudo-terminal: a stop from the keyboard
// stops them with the game and a continue lets the game go on; Ctrl-C, a hangup or SIGTERM
// while it thinks ends them all and leaves a record that replays.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Continuations per decision and copies: a decision takes a good part of a second, so a signal
// sent while a copy is seen meets the thinking.
const char* const kThink = "--think=6000";
const char* const kJobs = "--jobs=2";

struct ProcessState {
  pid_t pid;
  char state;  // 'R', 'S', 'T' (stopped), 'Z' ...
};

// The processes of process group group, read from /proc.
std::vector<ProcessState> GroupMembers(pid_t group) {
  std::vector<ProcessState> members;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return members;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    char path[64], text[512] = {};
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    int fd = open(path, O_RDONLY);
    if (fd < 0) continue;
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    const char* close = got > 0 ? std::strrchr(text, ')') : nullptr;
    if (close == nullptr) continue;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z') members.push_back({static_cast<pid_t>(pid), state});
  }
  closedir(proc);
  return members;
}

// The game as a job of a small stand-in for a shell (a stop from the keyboard only stops a
// process group whose parent is elsewhere in its session), on a pseudo-terminal.
struct ThinkingGame {
  int master = -1;
  int slave = -1;
  pid_t shell = -1;
  pid_t job = -1;  // the game, leader of its own process group
  std::string screen;
  termios before{};
  int status = -1;

  void Start(const std::vector<std::string>& args) {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    shell = fork();
    if (shell == 0) {
      close(master);
      close(report[0]);
      login_tty(dup(slave));
      pid_t game = fork();
      if (game == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
        std::vector<std::string> words = {VELLUMAR_BINARY, "--color=never", "--seed", "5"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(VELLUMAR_BINARY, argv.data());
        _exit(127);
      }
      setpgid(game, game);
      if (write(report[1], &game, sizeof game) != sizeof game) _exit(126);
      int ended = 0;
      while (waitpid(game, &ended, 0) != game) {
      }
      _exit(WIFEXITED(ended) ? WEXITSTATUS(ended) : 128 + WTERMSIG(ended));
    }
    close(report[1]);
    ASSERT_EQ(read(report[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
    close(report[0]);
  }

  // Reads what the game writes for up to ms milliseconds.
  void Read(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) screen.append(buffer, static_cast<size_t>(got));
    }
  }

  // Waits (reading the screen) until test holds for the game's process group; false after
  // seconds.
  template <typename Test>
  bool WaitUntil(Test test, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (test(GroupMembers(job))) return true;
      Read(20);
    }
    return false;
  }

  // Waits until the game thinks: a thinking copy runs beside it.
  bool WaitForThinking() {
    return WaitUntil([](const std::vector<ProcessState>& m) { return m.size() > 1; });
  }

  void Type(const char* keys) {
    ASSERT_EQ(write(master, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
  }

  // Waits for the stand-in shell, which ends as the game does; a game still running after ten
  // seconds is killed, with its group, and the status then shows it.
  int Wait() {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      if (waitpid(shell, &status, WNOHANG) == shell) return status;
      Read(10);
    }
    kill(-job, SIGKILL);
    waitpid(shell, &status, 0);
    status = -1;
    return status;
  }

  bool Restored() {
    termios now{};
    return tcgetattr(slave, &now) == 0 && before.c_lflag == now.c_lflag &&
           before.c_iflag == now.c_iflag && before.c_oflag == now.c_oflag;
  }

  ~ThinkingGame() {
    if (job > 0 && shell > 0 && status == -1) {
      kill(-job, SIGKILL);
      waitpid(shell, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

bool AllStopped(const std::vector<ProcessState>& members) {
  if (members.empty()) return false;
  for (const ProcessState& m : members) {
    if (m.state != 'T') return false;
  }
  return true;
}

// Ctrl-Z while the computer thinks stops the game and its copies; continued (as fg does), the
// game goes on thinking and playing, and Ctrl-C then ends all of it.
TEST(ThinkingCopies, StopAndContinueWhileThinkingCarryOn) {
  ScratchFolder folder;  // the automatic saves
  ThinkingGame game;
  game.Start({"--computer=both", kThink, kJobs});
  ASSERT_TRUE(game.WaitForThinking()) << game.screen;
  for (int stop = 0; stop < 2; ++stop) {
    game.Type("\x1a");
    ASSERT_TRUE(game.WaitUntil(AllStopped)) << "the game and its copies stop together";
    EXPECT_TRUE(game.Restored());
    game.Read(50);
    kill(-game.job, SIGCONT);
    ASSERT_TRUE(game.WaitUntil([](const std::vector<ProcessState>& m) {
      for (const ProcessState& p : m) {
        if (p.state == 'T') return false;
      }
      return !m.empty();
    })) << "a copy stayed stopped";
    ASSERT_TRUE(game.WaitForThinking());
  }
  // The game still plays: a later turn comes, with more thinking.
  size_t seen = game.screen.size();
  ASSERT_TRUE(game.WaitUntil([&](const std::vector<ProcessState>&) {
    return game.screen.size() > seen + 200;
  })) << "the game hangs after the continue";
  game.Type("\x03");
  int status = game.Wait();
  EXPECT_EQ(status >> 8, 128 + SIGINT) << game.screen;
  EXPECT_TRUE(game.WaitUntil([](const std::vector<ProcessState>& m) { return m.empty(); }, 5))
      << "a thinking copy was left behind";
  EXPECT_TRUE(game.Restored());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An ending signal while the computer thinks: the game ends, no copy stays, and the record
// has one end line and replays.
TEST(ThinkingCopies, EndingSignalsWhileThinkingLeaveARecordThatReplays) {
  struct Case {
    int signal;
    bool fromKeyboard;  // Ctrl-C reaches the whole group; the others only the game
  };
  for (Case c : {Case{SIGINT, true}, Case{SIGHUP, false}, Case{SIGTERM, false}}) {
    SCOPED_TRACE(c.signal);
    ScratchFolder folder;  // the record and the automatic saves
    std::string record = folder.path() + "/game.rec";
    {
      ThinkingGame game;
      game.Start({"--computer=both", kThink, kJobs, "--record", record});
      ASSERT_TRUE(game.WaitForThinking()) << game.screen;
      if (c.fromKeyboard) {
        game.Type("\x03");
      } else {
        kill(game.job, c.signal);
      }
      int status = game.Wait();
      EXPECT_EQ(status >> 8, 128 + c.signal);
      EXPECT_TRUE(game.WaitUntil([](const std::vector<ProcessState>& m) { return m.empty(); }, 5))
          << "a thinking copy was left behind";
      EXPECT_TRUE(game.Restored());
    }
    std::string text = ReadFile(record);
    size_t end = text.find("\nend ");
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text.find("\nend ", end + 1), std::string::npos) << "more than one end line";
    ProcessResult replay = RunGame({"--replay", record}, "");
    EXPECT_EQ(replay.errors.find("refused"), std::string::npos) << replay.errors;
    EXPECT_NE(replay.status, 2) << replay.errors;
  }
}

}  // namespace
