// A replay file's text taken through everything the game does with one: the parse and, for
// an accepted file, its session played from its seed and keys on the in-memory console, its
// loads and saves taken from the file. Shared by the replay fuzzer and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts when a check of its own fails (a refusal without a reason, a file written by the
// replay); the checked build and the sanitizers catch everything else. Runs in the current
// folder, which must be empty and stays so.
void PlayReplayText(const uint8_t* data, size_t size);

// As PlayReplayText, after the end line of a second-version text is written anew to match
// what the text holds, as a file damaged on purpose would be; nothing for other texts.
void PlayReplayResealed(const uint8_t* data, size_t size);
