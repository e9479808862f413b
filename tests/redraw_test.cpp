// The game on a pseudo-terminal, stopped with Ctrl-Z and continued: the question it waits on
// is written again, and at the end the shell's prompt gets a line of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);  // no wait in this file is longer

// The game as a job under a small stand-in for the shell, so that Ctrl-Z stops it (the
// keyboard's stop reaches only a process group with a parent elsewhere in its session).
struct Job {
  int master = -1;
  pid_t shell = -1;
  pid_t game = -1;
  std::string screen;

  void Start(const std::vector<const char*>& args) {
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::vector<char*> argv = {const_cast<char*>(VELLUMAR_BINARY)};
    for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    shell = fork();
    if (shell == 0) {
      close(master);
      close(report[0]);
      login_tty(slave);
      pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
        execv(VELLUMAR_BINARY, argv.data());
        _exit(127);
      }
      setpgid(job, job);
      if (write(report[1], &job, sizeof job) != sizeof job) _exit(126);
      int status = 0;
      while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(slave);
    close(report[1]);
    ASSERT_EQ(read(report[0], &game, sizeof game), static_cast<ssize_t>(sizeof game));
    close(report[0]);
  }

  // Reads what the game writes for up to milliseconds; false once the terminal is closed.
  bool ReadFor(int milliseconds) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen.append(buffer, static_cast<size_t>(got));
    return true;
  }

  // Reads until the screen holds text after position from; false when it does not in time.
  bool WaitFor(const std::string& text, size_t from = 0) {
    auto deadline = Clock::now() + kPatience;
    while (screen.find(text, from) == std::string::npos) {
      if (Clock::now() > deadline || !ReadFor(50)) return false;
    }
    return true;
  }

  // The game's state letter in /proc: 'T' when stopped.
  char State() const {
    char path[64], text[256] = {};
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(game));
    int fd = open(path, O_RDONLY);
    ssize_t got = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
    if (fd >= 0) close(fd);
    const char* close = got > 0 ? strrchr(text, ')') : nullptr;
    return close != nullptr && close[1] == ' ' ? close[2] : '?';
  }

  bool WaitUntilStopped() {
    auto deadline = Clock::now() + kPatience;
    while (State() != 'T') {
      if (Clock::now() > deadline) return false;
      ReadFor(10);
    }
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Ctrl-Z, then the continue a shell's fg sends: the screen from the continue on.
  std::string StopAndContinue() {
    Type("\x1a");
    if (!WaitUntilStopped()) return "(not stopped)";
    size_t mark = screen.size();
    kill(game, SIGCONT);
    return mark <= screen.size() ? screen.substr(mark) : "";
  }

  // The stand-in's status once the game has ended (killed when it does not end in time).
  int Wait() {
    auto deadline = Clock::now() + kPatience;
    int status = 0;
    while (waitpid(shell, &status, WNOHANG) != shell) {
      if (Clock::now() > deadline) {
        kill(game, SIGKILL);
        waitpid(shell, &status, 0);
        break;
      }
      ReadFor(20);
    }
    for (;;) {  // what is still on its way
      size_t before = screen.size();
      if (!ReadFor(0) || screen.size() == before) break;
    }
    return status;
  }

  ~Job() {
    if (game > 0 && shell > 0 && waitpid(shell, nullptr, WNOHANG) == 0) {
      kill(game, SIGKILL);
      waitpid(shell, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

TEST(Redraw, AfterCtrlZAndContinueTheQuestionIsWrittenAgain) {
  Job job;
  job.Start({"--seed", "5", "--color=never"});
  ASSERT_TRUE(job.WaitFor("V-E-L-L-U-M-A-R\r\n")) << job.screen;
  job.Type("y");
  ASSERT_TRUE(job.WaitFor("Player 0's name is ")) << job.screen;
  // A line being read: the question is the screen line being written.
  size_t from = job.screen.size();
  job.StopAndContinue();
  EXPECT_TRUE(job.WaitFor("\rPlayer 0's name is ", from)) << job.screen.substr(from);
  job.Type("Ann\r");
  ASSERT_TRUE(job.WaitFor("Are Ann new Deck ok? (Y/n) (L)oad\r\n")) << job.screen;
  // A key awaited after a question that ended its line: that line is written again.
  from = job.screen.size();
  job.StopAndContinue();
  EXPECT_TRUE(job.WaitFor("\rAre Ann new Deck ok? (Y/n) (L)oad\r\n", from))
      << job.screen.substr(from);
  // The game goes on as before.
  job.Type("x");
  EXPECT_TRUE(job.WaitFor("How many card you play")) << job.screen;
  kill(job.game, SIGHUP);
  int status = job.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

// Stopped at a menu, the game writes the whole menu again, the status block with it.
TEST(Redraw, AtTheMenuTheStatusBlockAndTheMenuAreWrittenAgain) {
  Job job;
  job.Start({"--seed", "5", "--color=never"});
  ASSERT_TRUE(job.WaitFor("V-E-L-L-U-M-A-R\r\n")) << job.screen;
  job.Type("y");
  for (const char* name : {"Ann", "Bob"}) {
    ASSERT_TRUE(job.WaitFor("'s name is ")) << job.screen;
    job.Type(std::string(name) + "\r");
    job.Type("x0\r1\r1\ryyn");
    ASSERT_TRUE(job.WaitFor(std::string(name) + " muligan? (Y/n)")) << job.screen;
  }
  ASSERT_TRUE(job.WaitFor("Choose Q,E,S,T,C, ,0..9 ->")) << job.screen;
  size_t from = job.screen.size();
  job.StopAndContinue();
  ASSERT_TRUE(job.WaitFor("Choose Q,E,S,T,C, ,0..9 ->", from)) << job.screen.substr(from);
  std::string again = job.screen.substr(from);
  EXPECT_NE(again.find("Ann[UPKEEP]"), std::string::npos) << again;
  EXPECT_NE(again.find("Ann Life is 15. Mana is 0.()"), std::string::npos) << again;
  EXPECT_NE(again.find("Bob Life is 15. Mana is 0.()"), std::string::npos) << again;
  EXPECT_NE(again.find("3. Play Land"), std::string::npos) << again;
  job.Type("Q");
  int status = job.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A watched game ends after "Play Again? (Y/n)" and its answer: the cursor is left on a line
// of its own. The pause after each turn is none with --delay=0.
TEST(Redraw, AtTheExitTheCursorIsOnAFreshLine) {
  Job job;
  job.Start({"--seed", "9", "--color=never", "--computer=both", "--think=2", "--delay=0"});
  int status = job.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string end = "Play Again? (Y/n)N\r\n";
  ASSERT_GE(job.screen.size(), end.size());
  EXPECT_EQ(job.screen.substr(job.screen.size() - end.size()), end);
}

}  // namespace
