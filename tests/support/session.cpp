/*
 * Builds game states, set-up keys and temporary folders for tests, and runs code on the memory
 * console with its output collected in a string. The key builders nest, from a deck's answers up
 * to a whole start, and their result can serve as the input of RunOnConsole. The state builders
 * write into the global players, so FreshGame comes before PutCard.
 */
#include "support/session.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "stack/stack.h"
#include "support/memory_console.h"

namespace {

// The sink takes no context argument, so it finds its target string here. It is null outside
// RunOnConsole; a run nested in another would redirect it and then clear it.
std::string* capture;

void Capture(const char* bytes, size_t length) {
  capture->append(bytes, length);
}

}  // namespace

SessionResult RunOnConsole(const std::string& input, const std::function<void()>& body,
                           bool colour) {
  SessionResult result{std::string(), kBodyReturned};
  capture = &result.output;
  ConsoleScript script;
  script.input = input.data();
  script.length = input.size();
  script.sink = Capture;
  script.colour = colour;
  result.exitCode = RunOnMemoryConsole(script, body);
  capture = nullptr;
  return result;
}

void FreshGame(unsigned long long seed) {
  ResetGameState();
  SeedRandom(seed);
}

void PutCard(int p, int c, int number, int zone, std::initializer_list<int> attributes) {
  std::memset(&players[p].cards[c], 0, sizeof players[p].cards[c]);
  std::memset(&players[p].stats[c], 0, sizeof players[p].stats[c]);
  std::memset(&players[p].costs[c], 0, sizeof players[p].costs[c]);
  // Set after the clearing above, which would wipe it; an int8_t holds numbers up to 127.
  players[p].stats[c].number = static_cast<int8_t>(number);
  players[p].zone[c] = static_cast<uint8_t>(zone);
  players[p].tapped[c] = 0;
  for (int code : attributes) SetAttribute(p, c, code);
}

std::string DeckAnswers(const std::vector<int>& plan, const std::vector<int>& colours) {
  std::string keys;
  // Plan {0} with colours {1} gives "0\n1\n1\n": the plan, the colour count, the colour.
  for (int v : plan) keys += std::to_string(v) + "\n";
  keys += std::to_string(colours.size()) + "\n";
  for (int colour : colours) keys += std::to_string(colour) + "\n";
  return keys;
}

std::string PlayerSetUpKeys(const PlayerSetUp& player) {
  std::string keys = player.name;
  keys += "\n";  // the name
  keys += "x";   // a new deck
  keys += DeckAnswers(player.plan, player.colours);
  keys += "y";  // the deck kept
  keys += "y";  // the shuffle kept
  keys += "n";  // no mulligan
  return keys;
}

std::string SetUpBothPlayers(const PlayerSetUp& zero, const PlayerSetUp& one) {
  return PlayerSetUpKeys(zero) + PlayerSetUpKeys(one);
}

std::string StartAndSetUpBothPlayers(const PlayerSetUp& zero, const PlayerSetUp& one) {
  std::string keys = "y";  // the title: keep the terminal's size
  keys += SetUpBothPlayers(zero, one);
  return keys;
}

ScratchFolder::ScratchFolder() {
  previous_ = std::filesystem::current_path().string();
  // mkdtemp replaces the X's in place, so this is a writable array. On failure path_ stays empty
  // and the current folder is not changed.
  char pattern[] = "/tmp/vellumar-test-XXXXXX";
  if (mkdtemp(pattern) != nullptr) path_ = pattern;
  if (!path_.empty()) std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  // Steps out of the scratch folder before it is deleted.
  std::filesystem::current_path(previous_);
  if (!path_.empty()) std::filesystem::remove_all(path_);
}

void WaitOnStack(int p, int number) {
  PushStack(p == 0 ? 1 : 0, static_cast<int16_t>(number));
}

void ScrambledRecord(std::mt19937& bytes, int p) {
  FreshGame();
  uint8_t image[kDeckFileSize];
  for (uint8_t& b : image) b = static_cast<uint8_t>(bytes());
  DecodePlayerRecord(image, players[p]);
}
