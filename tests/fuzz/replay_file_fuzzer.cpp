// libFuzzer entry: every input is the text of a replay file, played in an empty folder of its
// own that must stay empty.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "replay_play_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/vellumar-replay-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    std::perror("replay_file_fuzzer: no empty folder");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayReplayText(data, size);
  PlayReplayResealed(data, size);
  return 0;
}
