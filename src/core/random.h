// The game's one random generator (PCG32), seeded once per run, and streams of the same
// generator that other players of the game (the computer's choices) draw from, so their draws
// never move the game's own.
#pragma once

#include <cstdint>

void SeedRandom(uint64_t seed);

// A seed from the clock and the process, for runs without --seed.
uint64_t ClockSeed();

// R(k): a whole number drawn uniformly from 0 to k - 1, without modulo bias; 0 when k < 1.
int Random(int k);

// The raw 32-bit output, for tests of the generator itself.
uint32_t RandomNext();

// A generator of its own, seeded like the game's.
struct RandomStream {
  uint64_t state;
};
void SeedStream(RandomStream& stream, uint64_t seed);
uint32_t StreamNext(RandomStream& stream);
int StreamRandom(RandomStream& stream, int k);  // as Random, from the stream

// The game generator's whole state, taken and put back by the computer's continuations.
RandomStream GameRandomState();
void SetGameRandomState(const RandomStream& state);
