// libFuzzer entry: every input is a deck-file image.
#include <cstddef>
#include <cstdint>

#include "deck_image_run.h"
#include "deck_play_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunDeckImage(data, size);
  PlayDeckImage(data, size);
  return 0;
}
