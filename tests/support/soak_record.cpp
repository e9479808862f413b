/*
 * Prepares a soak session's folder and record, then plays that record again to see whether it
 * gives the same screen. PrepareSoakSession places deck files, sets how often the driver loads
 * them and starts recording; after the session has been played, ReplaySoakSession runs the
 * recorded input and compares screen hashes. Both use paths relative to the current folder, so the
 * caller enters the session's own folder first and stays there between the two calls.
 */
#include "support/soak_record.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/session_record.h"
#include "deck/deck.h"
#include "game/game_loop.h"
#include "solo/solo.h"

namespace {

constexpr const char* kRecordName = "session.replay";
constexpr const char* kReplayFolder = "replayed";
constexpr int kComputerEvery = 5;   // one session in five has the computer as player 1
constexpr int kComputerThink = 4;   // continuations per decision: enough to fork and choose
// Seeds 2, 7, 12 and so on; the computer plays at remainder 0, so no session is both.
constexpr int kLoadingSession = 2;  // seeds of this remainder (of kComputerEvery) load decks often
constexpr int kOftenLoadPercent = 60;
constexpr int kUsualLoadPercent = 8;
const char* const kDeckNames[] = {"mine.dec", "auto1.dec", "auto2.dec"};

struct ReplayEnded {
  int code;
};
// The throw unwinds RunSession to the catch in ReplaySoakSession, so the end of the replayed game
// does not end the process.
[[noreturn]] void ThrowEnded(int code) {
  throw ReplayEnded{code};
}

uint64_t replayedScreen;
void HashScreen(const char* bytes, size_t length) {
  replayedScreen = SoakScreenHash(replayedScreen, bytes, length);
}

bool FolderEmpty(const char* path) {
  DIR* folder = opendir(path);
  // A folder that cannot be read counts as not empty, which makes the replay fail its check.
  if (folder == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      empty = false;
  }
  closedir(folder);
  return empty;
}

}  // namespace

int soakLoadPercent = kUsualLoadPercent;

// The hash carries over from call to call, so the same output cut into different pieces gives the
// same value.
uint64_t SoakScreenHash(uint64_t hash, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 0x100000001b3ull;
  return hash;
}

// The first call with a folder reads it, and later calls return that list whatever they pass.
// RunSoak calls it before forking, so each child inherits the decks and can ask with an empty
// name.
const std::vector<std::vector<uint8_t>>& AcceptedSoakDecks(const std::string& folder) {
  static std::vector<std::vector<uint8_t>> decks;
  static bool read = false;
  if (read || folder.empty()) return decks;
  read = true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    char reason[640];
    if (CheckDeckImage(bytes.data(), bytes.size(), "soak", reason, sizeof reason))
      decks.push_back(std::move(bytes));
  }
  return decks;
}

SoakSetting PrepareSoakSession(uint64_t seed, const std::vector<std::vector<uint8_t>>& decks) {
  SoakSetting setting;
  for (size_t i = 0; i < std::size(kDeckNames) && !decks.empty(); ++i) {
    // Seed 4 with five decks starts at 12 % 5 = 2 and places decks 2, 3 and 4; with fewer than
    // three decks some repeat.
    const std::vector<uint8_t>& deck = decks[(seed * 3 + i) % decks.size()];
    std::ofstream(kDeckNames[i], std::ios::binary)
        .write(reinterpret_cast<const char*>(deck.data()),
               static_cast<std::streamsize>(deck.size()));
  }
  const char* options[] = {"--color=never", "--computer=1"};
  setting.computer = seed % kComputerEvery == 0;
  soakLoadPercent = seed % kComputerEvery == kLoadingSession && !decks.empty() ? kOftenLoadPercent
                                                                               : kUsualLoadPercent;
  setting.recorded = RecordStart(kRecordName, seed, options, setting.computer ? 2 : 1);
  if (setting.computer) StartSolo(KIND_HUMAN, KIND_COMPUTER, false, kComputerThink, seed);
  return setting;
}

SoakReplay ReplaySoakSession(const SoakSetting& setting, uint64_t screenHash) {
  SoakReplay result;
  RecordDetach();
  static Replay replay;
  char problem[kReplayProblemCapacity];
  if (!setting.recorded || !LoadReplay(kRecordName, &replay, problem)) return result;
  for (int i = 0; i < replay.fileCount; ++i)
    result.loads += !replay.files[i].save && replay.files[i].image != nullptr;
  std::error_code error;
  std::filesystem::create_directory(kReplayFolder, error);
  // The record is loaded before this step because its name is relative. The replay runs in a
  // folder of its own, so a file it writes there shows up in the FolderEmpty check.
  if (error || chdir(kReplayFolder) != 0) return result;
  ResetGameState();
  SeedRandom(replay.seed);
  replayedScreen = kSoakScreenHashStart;
  ConStartMemory(reinterpret_cast<const char*>(replay.input), replay.inputLength, HashScreen,
                 false);
  ConSetInputRefill(nullptr);
  ConSetExitHook(ThrowEnded);
  if (setting.computer) {
    StartSolo(KIND_HUMAN, KIND_COMPUTER, false, kComputerThink, replay.seed);
    SoloReplaysAnswers();
  }
  PlayFilesFromReplay(&replay);
  try {
    RunSession();
  } catch (const ReplayEnded&) {
  }
  PlayFilesFromReplay(nullptr);
  ConSetExitHook(nullptr);
  // An equal screen is not enough: a replay that left a file behind also counts as different.
  result.same = replayedScreen == screenHash && FolderEmpty(".");
  if (chdir("..") != 0) result.same = false;
  return result;
}
