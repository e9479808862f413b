#include "session_signature.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "game/game_loop.h"
#include "support/memory_console.h"

namespace {

constexpr uint64_t kFnvStart = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

uint64_t Fnv(uint64_t hash, const void* bytes, size_t length) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * kFnvPrime;
  return hash;
}

uint64_t outputHash;
void HashOutput(const char* bytes, size_t length) {
  outputHash = Fnv(outputHash, bytes, length);
}

// One session on the memory console, in colour; the exit code it ended with.
int RunScripted(const std::string& keys) {
  ConsoleScript script;
  script.input = keys.data();
  script.length = keys.size();
  script.sink = HashOutput;
  script.colour = true;
  return RunOnMemoryConsole(script, [] { RunSession(); });
}

uint64_t StateHash() {
  uint64_t hash = kFnvStart;
  uint8_t image[kDeckFileSize];
  for (int p = 0; p < 2; ++p) {
    EncodePlayerRecord(players[p], image);
    hash = Fnv(hash, image, sizeof image);
    hash = Fnv(hash, &deckPlans[p], sizeof deckPlans[p]);
  }
  return hash;
}

// A fresh folder under the system's temporary folder, made the current one while it lives.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-bench-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (!path_.empty()) std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace

std::string SessionScript() {
  std::string keys = "y";  // title: keep the terminal's size
  for (int p = 0; p < 2; ++p) {
    keys +=
        "\n"    // name: the default one
        "x"     // a new deck
        "60\n"  // plan: 60 cards
        "24\n"  //   lands
        "20\n"  //   creatures
        "6\n"   //   artifacts
        "5\n"   //   sorceries
        "5\n"   //   instants
        "3\n"   // three colours:
        "1\n"   //   white
        "3\n"   //   black
        "5\n"   //   green
        "pp"    // the deck listing's two pauses
        "y"     // deck kept
        "y"     // shuffle kept
        "n";    // no mulligan
  }
  // Both players pass every menu (upkeep, main 1, attack, main 2, discard) of player 0's turn,
  // the ending's pause is answered, and player 1's turn runs to his discard question.
  return keys + "0000000000\n0000000000";
}

uint64_t ScriptedSessionSignature() {
  ScratchFolder folder;
  const std::string keys = SessionScript();
  uint64_t signature = kFnvStart;
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    ResetGameState();
    SeedRandom(seed);
    outputHash = kFnvStart;
    int code = RunScripted(keys);
    uint64_t parts[3] = {outputHash, StateHash(), static_cast<uint64_t>(code)};
    signature = Fnv(signature, parts, sizeof parts);
  }
  return signature;
}

std::string SignatureText(uint64_t signature) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(signature));
  return text;
}
