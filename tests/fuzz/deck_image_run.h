// One deck-file image taken through everything the game does with a loaded deck: the same
// check a load makes and, for an accepted image, the record decoded into player 0, the deck
// listing, the zone listings, the number lookups and the deal that set-up runs next. Shared by
// the fuzzer and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts when a check of its own fails; the sanitizers catch everything else.
void RunDeckImage(const uint8_t* data, size_t size);
