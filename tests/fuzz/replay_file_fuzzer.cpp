// libFuzzer entry: every input is the text of a replay file, played in an empty folder of its
// own that must stay empty. The fuzzer's own folder is current again between inputs, so its
// corpus and artifact paths keep their meaning.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "replay_play_run.h"

namespace {
int fuzzerFolder = -1;
int playFolder = -1;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/vellumar-replay-fuzz-XXXXXX";
  fuzzerFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fuzzerFolder < 0 || mkdtemp(folder) == nullptr ||
      (playFolder = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    std::perror("replay_file_fuzzer: no empty folder");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fchdir(playFolder) != 0) abort();
  PlayReplayText(data, size);
  PlayReplayResealed(data, size);
  if (fchdir(fuzzerFolder) != 0) abort();
  return 0;
}
