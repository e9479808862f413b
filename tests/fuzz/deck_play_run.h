// A deck-file image the load accepts, played: the record goes into player 0 as a load leaves
// it, player 1 gets a deck made from a small plan, both are dealt, and a few turns are played
// with answers drawn from a generator seeded by the image, on the checked build when the
// caller links it. Shared by the deck fuzzer and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// Plays the image when the load accepts it; does nothing for a refused image. A broken state
// aborts (the checked build's state check), the sanitizers catch the rest.
void PlayDeckImage(const uint8_t* data, size_t size);
