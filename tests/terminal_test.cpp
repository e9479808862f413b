// The real binary: on a pseudo-terminal, and with its input from a pipe.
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
#include <cstring>
#include <initializer_list>
#include <string>

#include "support/process.h"

namespace {

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The game running on a pseudo-terminal; the test keeps the terminal's slave side open so it
// can look at the terminal settings the game leaves behind.
struct PtyGame {
  int master = -1;
  int slave = -1;
  pid_t child = -1;
  std::string screen;
  termios before{};    // the terminal's settings before the game started
  bool ended = false;  // the game has ended and status holds how
  int status = 0;

  void Open() {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
  }

  // Starts the game with the colour option colour; each of environment ("NAME=value", or
  // "NAME" alone to remove it) is set for the game first, and each of ignored is ignored when
  // it starts, as a shell or nohup can leave a signal.
  void Start(const char* colour = "--color=never",
             std::initializer_list<const char*> environment = {},
             std::initializer_list<int> ignored = {}) {
    Open();
    child = fork();
    if (child == 0) {
      close(master);
      int fd = dup(slave);
      login_tty(fd);
      for (int sig : ignored) signal(sig, SIG_IGN);
      for (const char* setting : environment) {
        std::string text = setting;
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
          unsetenv(text.c_str());
        } else {
          setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
        }
      }
      execl(VELLUMAR_BINARY, VELLUMAR_BINARY, "--seed", "5", colour, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what the game still writes until it has ended (or five seconds pass).
  void ReadToEnd() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      ended = waitpid(child, &status, WNOHANG) == child;
      pollfd fd = {master, POLLIN, 0};
      while (poll(&fd, 1, ended ? 0 : 20) > 0) {
        char buffer[1024];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        screen.append(buffer, static_cast<size_t>(got));
      }
    }
  }

  // Reads the screen until it holds text; false after five seconds without it.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (screen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[1024];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) return false;
      screen.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The terminal's settings, once the game has put the keyboard in raw mode (or after two
  // seconds without it).
  termios SettingsOnceRaw() {
    termios now{};
    for (int i = 0; i < 100; ++i) {
      tcgetattr(slave, &now);
      if ((now.c_lflag & ICANON) == 0) break;
      usleep(20000);
    }
    return now;
  }

  // The terminal is set as it was before the game started.
  bool Restored() {
    termios now{};
    return tcgetattr(slave, &now) == 0 && SameSettings(before, now);
  }

  // Waits for the game's end, reading what it writes meanwhile; a game that has not ended
  // after ten seconds is killed, which the status then shows.
  int Wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      ended = waitpid(child, &status, WNOHANG) == child;
      pollfd fd = {master, POLLIN, 0};
      if (!ended && poll(&fd, 1, 20) > 0) {
        char buffer[1024];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) screen.append(buffer, static_cast<size_t>(got));
      }
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ended = true;
    return status;
  }

  ~PtyGame() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

TEST(PseudoTerminal, KeysActWithoutEnterAndCtrlCRestoresTheTerminal) {
  PtyGame game;
  game.Start();
  ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R")) << game.screen;
  // Waiting for a key, the keyboard is raw: no line editing, no echo, signals kept.
  termios raw = game.SettingsOnceRaw();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  game.Type("y");  // one key, no Enter
  ASSERT_TRUE(game.WaitFor("Player 0's name is ")) << game.screen;
  game.Type("Ann\r");  // a line, read with the terminal's own echo
  ASSERT_TRUE(game.WaitFor("Are Ann new Deck ok? (Y/n) (L)oad")) << game.screen;
  EXPECT_NE(game.screen.find("Ann\r\n"), std::string::npos) << "the typed name is echoed";
  game.Type("\x03");  // Ctrl-C at a key prompt
  int status = game.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(game.Restored());
}

TEST(PseudoTerminal, TerminateDuringALineRestoresTheTerminal) {
  PtyGame game;
  game.Start();
  ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R"));
  game.Type("y");
  ASSERT_TRUE(game.WaitFor("Player 0's name is "));
  game.Type("An");  // half a name
  usleep(50000);
  kill(game.child, SIGTERM);
  int status = game.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(game.Restored());
}

// A stop from the keyboard only stops a process group that has a parent elsewhere in its
// session (as under a shell), so the game runs as a job of a small stand-in for the shell.
TEST(PseudoTerminal, CtrlZHandsTheTerminalBackAndRawModeReturnsOnContinue) {
  PtyGame game;
  game.Open();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  game.child = fork();
  if (game.child == 0) {
    close(game.master);
    close(report[0]);
    login_tty(dup(game.slave));
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
      execl(VELLUMAR_BINARY, VELLUMAR_BINARY, "--seed", "5", "--color=never",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    if (write(report[1], &job, sizeof job) != sizeof job) _exit(126);
    int status = 0;
    while (waitpid(job, &status, 0) != job) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  close(report[1]);
  pid_t job = 0;
  ASSERT_EQ(read(report[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  close(report[0]);
  auto state = [job] {
    char path[64], text[256] = {};
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(job));
    int fd = open(path, O_RDONLY);
    ssize_t got = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
    if (fd >= 0) close(fd);
    const char* close = got > 0 ? strrchr(text, ')') : nullptr;
    return close != nullptr && close[1] == ' ' ? close[2] : '?';
  };
  ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R")) << game.screen;
  usleep(100000);
  game.Type("\x1a");  // Ctrl-Z at the title key
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    stopped = state() == 'T';
    if (!stopped) usleep(20000);
  }
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(game.Restored());
  kill(job, SIGCONT);
  termios resumed = game.SettingsOnceRaw();
  EXPECT_EQ(resumed.c_lflag & (ICANON | ECHO), 0u);
  game.Type("y");
  EXPECT_TRUE(game.WaitFor("Player 0's name is "));
  kill(job, SIGHUP);
  int status = game.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_TRUE(game.Restored());
}

TEST(Binary, InputThatEndsEarlyEndsTheGameWithStatusOne) {
  ProcessResult r = RunGame({"--seed", "3", "--color=never"}, "yAnn\n");
  EXPECT_EQ(r.status, 1);
  const std::string tail = "Input ended.\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  EXPECT_EQ(r.output.substr(0, 17), "V-E-L-L-U-M-A-R\n\n");
}

TEST(Binary, Options) {
  ProcessResult help = RunGame({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--seed N"), std::string::npos);
  ProcessResult version = RunGame({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("vellumar ", 0), 0u);
  ProcessResult bad = RunGame({"--colour"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "");
  EXPECT_NE(bad.errors.find("Usage: vellumar"), std::string::npos);
  EXPECT_EQ(RunGame({"--seed", "x"}, "").status, 2);
  EXPECT_EQ(RunGame({"--color=sometimes"}, "").status, 2);
}

TEST(Binary, SameSeedSameSession) {
  // Far enough for the random draws: a deck is generated, listed, shuffled and dealt.
  const std::string keys =
      "y"    // title: keep the terminal's size
      "\n"   // name: the default
      "x"    // a new deck
      "0\n"  // plan: keep the one shown
      "1\n"  // one colour:
      "2\n"  //   blue
      "y"    // deck kept
      "y"    // shuffle kept
      "n";   // no mulligan; the input ends at player 1's name
  ProcessResult a = RunGame({"--seed", "11", "--color=always"}, keys);
  ProcessResult b = RunGame({"--seed", "11", "--color=always"}, keys);
  ProcessResult other = RunGame({"--seed", "12", "--color=always"}, keys);
  for (const char* reached : {"Total Mana cost =", "Shuffle ok? (Y/n)", "muligan? (Y/n)"})
    EXPECT_NE(a.output.find(reached), std::string::npos) << reached;
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.status, b.status);
  EXPECT_NE(a.output, other.output) << "another seed makes another deck and shuffle";
}

// What a game writes from start to end on a pseudo-terminal when the input ends at the name.
std::string ScreenUntilInputEnds(const char* colour, std::initializer_list<const char*> env) {
  PtyGame game;
  game.Start(colour, env);
  if (!game.WaitFor("V-E-L-L-U-M-A-R")) return game.screen;
  game.Type("y");  // title: keep the size
  if (!game.WaitFor("Player 0's name is ")) return game.screen;
  game.Type("\x04");  // the end of input at the name
  game.ReadToEnd();
  game.Wait();
  return game.screen;
}

// Whether screen holds an escape sequence other than the clear screen and the cursor home,
// which a terminal gets in every colour mode.
bool HasColourEscape(const std::string& screen) {
  for (size_t at = screen.find('\x1b'); at != std::string::npos; at = screen.find('\x1b', at + 1)) {
    if (screen.compare(at, 4, "\x1b[2J") != 0 && screen.compare(at, 3, "\x1b[H") != 0) return true;
  }
  return false;
}

TEST(PseudoTerminal, AutomaticColourFollowsTermAndNoColor) {
  struct Case {
    std::initializer_list<const char*> environment;
    bool coloured;
  };
  const Case cases[] = {
      {{"TERM=xterm", "NO_COLOR"}, true},
      {{"TERM=dumb", "NO_COLOR"}, false},
      {{"TERM=xterm", "NO_COLOR=1"}, false},
      {{"TERM=xterm", "NO_COLOR="}, true},  // an empty NO_COLOR does not count
  };
  for (const Case& c : cases) {
    std::string screen = ScreenUntilInputEnds("--color=auto", c.environment);
    EXPECT_NE(screen.find("Input ended."), std::string::npos) << screen;
    EXPECT_EQ(HasColourEscape(screen), c.coloured)
        << *c.environment.begin() << " " << *(c.environment.begin() + 1);
  }
}

// The colours are reset as the game's last output, at an exit and at a deadly signal.
TEST(PseudoTerminal, ColourIsResetAtTheExitAndOnASignal) {
  const std::string reset = "\x1b[0m";
  std::string exited = ScreenUntilInputEnds("--color=always", {"TERM=xterm"});
  ASSERT_NE(exited.find("Input ended."), std::string::npos) << exited;
  ASSERT_GE(exited.size(), reset.size());
  EXPECT_EQ(exited.substr(exited.size() - reset.size()), reset);

  PtyGame game;
  game.Start("--color=always", {"TERM=xterm"});
  ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R"));
  game.SettingsOnceRaw();  // waiting for the title key
  kill(game.child, SIGTERM);
  game.ReadToEnd();
  int status = game.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ASSERT_GE(game.screen.size(), reset.size());
  EXPECT_EQ(game.screen.substr(game.screen.size() - reset.size()), reset) << game.screen;
  EXPECT_TRUE(game.Restored());
}

// A cursor or function key sends several bytes; the game takes them as one key, so nothing of
// the sequence is left over for the next question.
TEST(PseudoTerminal, ACursorKeysSequenceIsOneKey) {
  for (const char* sequence : {"\x1b[A", "\x1bOB", "\x1b[15~"}) {
    PtyGame game;
    game.Start();
    ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R"));
    game.SettingsOnceRaw();
    game.Type(sequence);  // the title key
    ASSERT_TRUE(game.WaitFor("Player 0's name is ")) << game.screen;
    game.Type("Ann\r");  // the name
    EXPECT_TRUE(game.WaitFor("Are Ann new Deck ok? (Y/n) (L)oad")) << game.screen;
    kill(game.child, SIGTERM);
    game.Wait();
  }
}

}  // namespace

// A signal that whoever started the game left ignored stays ignored, a standard one and a
// real-time one alike: the game lives on through them and answers the title.
TEST(PseudoTerminal, ASignalIgnoredAtTheStartStaysIgnored) {
  int realTime = SIGRTMIN + 2;
  PtyGame game;
  game.Start("--color=never", {}, {SIGUSR1, realTime});
  ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R"));
  game.SettingsOnceRaw();  // waiting for the title key, its signals long set
  kill(game.child, SIGUSR1);
  kill(game.child, realTime);
  game.Type("Y");
  EXPECT_TRUE(game.WaitFor("Player 0's name is ")) << game.screen;
  kill(game.child, SIGTERM);
  int status = game.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);  // not one of the ignored two
}

// Every signal whose default ends the game puts the terminal back first, then ends it as its
// default would; before, only the four of the keyboard and the shell did.
TEST(PseudoTerminal, EveryEndingSignalRestoresTheTerminal) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 1}) {
    PtyGame game;
    game.Start();
    ASSERT_TRUE(game.WaitFor("V-E-L-L-U-M-A-R")) << sig;
    termios raw = game.SettingsOnceRaw();
    ASSERT_EQ(raw.c_lflag & ICANON, 0u) << sig;
    kill(game.child, sig);
    int status = game.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(game.Restored()) << sig;
  }
}
