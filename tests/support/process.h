// Test support: runs the real game binary, on pipes or on a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status;          // exit code, or 128 + signal number when a signal ended it
};

// Runs the game binary with args, standard input from input, and waits for it.
ProcessResult RunGame(const std::vector<std::string>& args, const std::string& input);

// ---- A game that runs while the test talks to it ---------------------------------------------
// How the game is started beside its arguments.
struct GameSetUp {
  bool onTerminal = false;               // a pseudo-terminal for its input and output, else pipes
  std::function<void()> inTheChild;      // run in the child just before the binary: limits, flags
  std::vector<std::string> environment;  // "NAME=value" set, "NAME" alone removed, in the child
};

struct GameProcess {
  pid_t pid = -1;
  int input = -1;      // its standard input; the pseudo-terminal's master on a terminal
  int output = -1;     // its standard output (on a terminal, the same master)
  int errorPipe = -1;  // its standard error (on a terminal, it writes to the terminal)
  std::string screen;  // what it wrote to standard output so far
  std::string errors;  // what it wrote to standard error so far
};

// Starts the game binary with args. The pid stays -1 when it cannot be started.
GameProcess StartGame(const std::vector<std::string>& args, const GameSetUp& setUp = {});

// Writes keys to the game's input whole; false when they could not all be written.
bool Send(GameProcess& game, const std::string& keys);
// Closes the game's input: the end of input, or a hang-up on a terminal.
void CloseInput(GameProcess& game);

// Collects what the game writes until its screen holds marker, it closes its output, or
// seconds pass; true when marker was seen.
bool ReadUntil(GameProcess& game, const std::string& marker, int seconds = 10);
// Collects what the game writes until done(screen) holds, it closes its output, or
// milliseconds pass; true when done held.
bool ReadUntilScreen(GameProcess& game, const std::function<bool(const std::string&)>& done,
                     int milliseconds);
// Collects what the game writes until it closes its output (or seconds pass).
void ReadToEnd(GameProcess& game, int seconds = 10);

// Closes what is still open and waits for the game: its exit code, or 128 + the signal that
// ended it.
int WaitForGame(GameProcess& game);
