/*
 * Forks and executes the game binary with its standard streams on three pipes or on one
 * pseudo-terminal, and exchanges bytes with it. StartGame hands back a GameProcess whose
 * descriptors the other functions read, write and close; -1 in one means closed, which poll skips
 * and the read loops take as the end. A test that talks to the game sends and reads as it likes,
 * then calls WaitForGame to reap the child. RunGame does a whole exchange in one poll loop of its
 * own.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// In the child: the environment set up, then the binary with args; never returns.
[[noreturn]] void ExecGame(const std::vector<std::string>& args, const GameSetUp& setUp) {
#ifdef VELLUMAR_BUILD_DIR
  // Run outside CTest too, the games are kept in the build's scratch folder, not at home.
  if (getenv("XDG_STATE_HOME") == nullptr)
    setenv("XDG_STATE_HOME", VELLUMAR_BUILD_DIR "/test-state", 1);
#endif
  for (const std::string& setting : setUp.environment) {
    size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      unsetenv(setting.c_str());
    } else {
      // Only the first '=' splits: "A=b=c" sets A to "b=c", and "A=" sets A to the empty string.
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
  }
  if (setUp.inTheChild) setUp.inTheChild();
  std::vector<char*> argv;
  std::string binary = VELLUMAR_BINARY;
  argv.push_back(binary.data());
  // execv wants writable char pointers. They point into these strings, so the vector is complete
  // before the first is taken.
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

int StatusOf(int status) {
  // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

GameProcess StartOnPipes(const std::vector<std::string>& args, const GameSetUp& setUp) {
  GameProcess game;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return game;
  game.pid = fork();
  if (game.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // A copy of in[1] left open in the child would keep its own standard input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecGame(args, setUp);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  game.input = in[1];
  game.output = out[0];
  game.errorPipe = err[0];
  return game;
}

GameProcess StartOnTerminal(const std::vector<std::string>& args, const GameSetUp& setUp) {
  GameProcess game;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return game;
  game.pid = fork();
  if (game.pid == 0) {
    close(master);
    login_tty(slave);
    ExecGame(args, setUp);
  }
  // While the parent held the slave open, the master would not report the game's hang-up.
  close(slave);
  game.input = game.output = master;
  return game;
}

// Reads what is waiting on the game's output and error within milliseconds; false once its
// output has closed (on a terminal: the game has hung up or ended).
bool Collect(GameProcess& game, int milliseconds) {
  pollfd fds[2] = {{game.output, POLLIN, 0}, {game.errorPipe, POLLIN, 0}};
  // A timeout is not the end of the output, so the caller goes on until its own deadline.
  if (poll(fds, 2, milliseconds) <= 0) return true;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    // poll also reports POLLHUP and POLLERR unasked, so a closed end gets through to the read
    // below.
    if (fds[i].revents == 0) continue;
    ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      (i == 0 ? game.screen : game.errors).append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (i == 1) {
      close(game.errorPipe);
      game.errorPipe = -1;
    } else {
      // On a terminal this descriptor is also the input, left open here for CloseInput to close
      // once.
      if (game.output != game.input) close(game.output);
      game.output = -1;
      return false;
    }
  }
  return true;
}

}  // namespace

GameProcess StartGame(const std::vector<std::string>& args, const GameSetUp& setUp) {
  GameProcess game = setUp.onTerminal ? StartOnTerminal(args, setUp) : StartOnPipes(args, setUp);
  signal(SIGPIPE, SIG_IGN);  // a game that has already ended closed its end
  return game;
}

bool Send(GameProcess& game, const std::string& keys) {
  size_t sent = 0;
  while (game.input >= 0 && sent < keys.size()) {
    ssize_t done = write(game.input, keys.data() + sent, keys.size() - sent);
    if (done <= 0) return false;
    sent += static_cast<size_t>(done);
  }
  return sent == keys.size();
}

void CloseInput(GameProcess& game) {
  if (game.input < 0) return;
  close(game.input);
  if (game.output == game.input) game.output = -1;
  game.input = -1;
}

bool ReadUntil(GameProcess& game, const std::string& marker, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The screen accumulates, so a marker from earlier output ends the wait at once.
  while (game.screen.find(marker) == std::string::npos && game.output >= 0 &&
         std::chrono::steady_clock::now() < deadline) {
    Collect(game, 100);
  }
  return game.screen.find(marker) != std::string::npos;
}

bool ReadUntilScreen(GameProcess& game, const std::function<bool(const std::string&)>& done,
                     int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done(game.screen) && game.output >= 0 && std::chrono::steady_clock::now() < deadline) {
    Collect(game, 20);
  }
  return done(game.screen);
}

void ReadToEnd(GameProcess& game, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (game.output >= 0 && std::chrono::steady_clock::now() < deadline) Collect(game, 100);
}

int WaitForGame(GameProcess& game) {
  // Closing everything first keeps the wait from deadlocking: a game blocked on reading meets the
  // end of input, one blocked on writing gets an error or SIGPIPE.
  CloseInput(game);
  if (game.output >= 0) close(game.output);
  if (game.errorPipe >= 0) close(game.errorPipe);
  game.output = game.errorPipe = -1;
  int status = 0;
  // With pid -1, waitpid would wait for any child of the test.
  if (game.pid > 0) waitpid(game.pid, &status, 0);
  return StatusOf(status);
}

ProcessResult RunGame(const std::vector<std::string>& args, const std::string& input) {
  ProcessResult result{"", "", -1};
  GameProcess game = StartGame(args);
  if (game.pid < 0) return result;
  size_t sent = 0;
  // A blocking write of a long input could stall here while the game stalls on its own full output
  // pipe.
  fcntl(game.input, F_SETFL, O_NONBLOCK);
  if (input.empty()) CloseInput(game);
  // The input is fed as the game takes it while both outputs are read, so that neither side
  // waits on a full pipe.
  while (game.output >= 0 || game.errorPipe >= 0) {
    pollfd fds[3] = {
        {game.output, POLLIN, 0}, {game.errorPipe, POLLIN, 0}, {game.input, POLLOUT, 0}};
    if (poll(fds, 3, 10000) <= 0) break;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      int& fd = i == 0 ? game.output : game.errorPipe;
      if (got <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(got));
      }
    }
    if (game.input >= 0 && fds[2].revents != 0) {
      ssize_t done = write(game.input, input.data() + sent, input.size() - sent);
      if (done > 0) sent += static_cast<size_t>(done);
      // Of 100000 bytes the pipe may take 65536; the next round then offers the other 34464.
      // Closing after the last byte gives the game its end of input.
      if (done < 0 || sent == input.size()) CloseInput(game);
    }
  }
  result.status = WaitForGame(game);
  return result;
}
