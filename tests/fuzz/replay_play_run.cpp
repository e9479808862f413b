#include "replay_play_run.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/session_record.h"
#include "game/game_loop.h"

namespace {

constexpr size_t kLargestText = 1 << 20;  // replay texts longer than this are not played
char text[kLargestText];

struct RunEnded {
  int code;
};
[[noreturn]] void ThrowEnded(int code) {
  throw RunEnded{code};
}
void Discard(const char*, size_t) {}

[[noreturn]] void Fail(const char* what) {
  ConSetExitHook(nullptr);
  std::fprintf(stderr, "replay check failed: %s\n", what);
  std::abort();
}

// Whether the current folder holds anything.
bool FolderEmpty() {
  DIR* folder = opendir(".");
  if (folder == nullptr) return true;
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      empty = false;
  }
  closedir(folder);
  return empty;
}

constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t kHashPrime = 0x100000001b3ull;

// Decoded length of the text of a keys line, escapes counted as the bytes they stand for.
size_t KeyBytes(const char* at, const char* end) {
  size_t count = 0;
  while (at < end) {
    at += *at != '\\' ? 1 : (at + 1 < end && at[1] == 'x' ? 4 : 2);
    ++count;
  }
  return count;
}

// A mutated second-version file with its end line written anew for what it now holds, so that
// the play behind the checksum is reached too: text[0..*size) is rewritten in place (it has
// room for the longest end line). False when the text has no end line to rewrite.
bool Reseal(char* buffer, size_t* size, size_t capacity) {
  static const char kHead[] = "vellumar replay 2\n";
  if (*size < sizeof kHead - 1 || std::memcmp(buffer, kHead, sizeof kHead - 1) != 0) return false;
  size_t lineStart = 0;
  uint64_t hash = kHashStart;
  size_t keys = 0;
  while (lineStart < *size) {
    char* line = buffer + lineStart;
    char* end = static_cast<char*>(std::memchr(line, '\n', *size - lineStart));
    if (end == nullptr) return false;
    if (lineStart > 0 && std::strncmp(line, "end ", 4) == 0) {
      char tail[64];
      int length = std::snprintf(tail, sizeof tail, "end %zu %016llx\n", keys,
                                 static_cast<unsigned long long>(hash));
      if (lineStart + static_cast<size_t>(length) > capacity) return false;
      std::memcpy(line, tail, static_cast<size_t>(length));
      *size = lineStart + static_cast<size_t>(length);
      return true;
    }
    if (std::strncmp(line, "keys ", 5) == 0) keys += KeyBytes(line + 5, end);
    for (char* c = line; c <= end; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * kHashPrime;
    lineStart = static_cast<size_t>(end - buffer) + 1;
  }
  return false;
}

}  // namespace

void PlayReplayResealed(const uint8_t* data, size_t size) {
  constexpr size_t kRoom = 64;  // for an end line longer than the one replaced
  if (size + kRoom > kLargestText) return;
  std::memcpy(text, data, size);
  if (Reseal(text, &size, kLargestText))
    PlayReplayText(reinterpret_cast<const uint8_t*>(text), size);
}

void PlayReplayText(const uint8_t* data, size_t size) {
  if (size > kLargestText) return;
  if (data != reinterpret_cast<const uint8_t*>(text)) std::memcpy(text, data, size);
  Replay replay;
  char problem[kReplayProblemCapacity];
  problem[0] = 'x';
  bool accepted = ParseReplay(text, size, &replay, problem);
  if (accepted != (problem[0] == '\0')) Fail("a refusal must give its reason, an acceptance none");
  if (!accepted) return;
  if (replay.inputLength > size) Fail("more input than text");

  bool colour = false;
  for (int i = 0; i < replay.optionCount; ++i)
    colour = colour || std::strcmp(replay.options[i], "--color=always") == 0;
  ResetGameState();
  SeedRandom(replay.seed);
  ConStartMemory(reinterpret_cast<const char*>(replay.input), replay.inputLength, Discard, colour);
  ConSetExitHook(ThrowEnded);
  PlayFilesFromReplay(&replay);
  try {
    RunSession();
  } catch (const RunEnded&) {
  }
  PlayFilesFromReplay(nullptr);
  ConSetExitHook(nullptr);
  if (!FolderEmpty()) Fail("a replay wrote a file");
}
