// Test support: runs game code on the in-memory console and captures what it writes.
#pragma once

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

struct SessionResult {
  std::string output;  // everything the code wrote
  int exitCode;        // the code it ended the program with, -1 when it returned
};

// Runs body with the console reading input and writing to memory. Shutdown and the end of
// input are caught, not fatal. colour turns escape sequences on.
SessionResult RunOnConsole(const std::string& input, const std::function<void()>& body,
                           bool colour = false);

// A fresh game state and a seeded generator, as at program start.
void FreshGame(unsigned long long seed = 1);

// Hand-built card c of player p: display number, zone and attributes (codes 1..38).
void PutCard(int p, int c, int number, int zone, std::initializer_list<int> attributes);

// Card number of player p waits on the stack under an entry of its own, as a cast leaves it.
void WaitOnStack(int p, int number);

// A fresh game in which player p's record holds nothing but random bytes, as a damaged deck
// file could leave it.
void ScrambledRecord(std::mt19937& bytes, int p);

// Typed answers to the deck dialogues: a new plan (size, then the asked counts), then the
// colour count and the colours.
std::string DeckAnswers(const std::vector<int>& plan, const std::vector<int>& colours);

// One player's answers to the set-up when all goes the plain way.
struct PlayerSetUp {
  std::string name;                // typed at "Player N's name is "; empty takes the default
  std::vector<int> colours = {1};  // the new deck's colours, COLOUR_WHITE (1) to COLOUR_GREEN
  std::vector<int> plan = {0};     // a new plan (size, then the asked counts); 0 keeps the shown
};

// The keys of one player's set-up: the name and Enter; "x", a new deck; the plan and the
// colours (DeckAnswers); then the deck kept ("y"), the shuffle kept ("y") and no mulligan ("n").
std::string PlayerSetUpKeys(const PlayerSetUp& player = {});

// Both players' set-up keys, player 0's first, as every game asks them (another game too).
std::string SetUpBothPlayers(const PlayerSetUp& zero = {}, const PlayerSetUp& one = {});

// A session from its start: the title's question answered "y" (keep the terminal's size),
// then both players' set-up.
std::string StartAndSetUpBothPlayers(const PlayerSetUp& zero = {}, const PlayerSetUp& one = {});

// A fresh temporary folder made the current one for a test's lifetime (the game writes its
// automatic saves into the current folder); removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};
