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
int StreamRandom(RandomStream& stream, int k);  // as Random, from the stream

// The next raw 32-bit output of stream. Inline for the long runs of draws with one bound below.
inline uint32_t StreamNext(RandomStream& stream) {
  constexpr uint64_t kMultiplier = 6364136223846793005ULL;
  constexpr uint64_t kIncrement = 1442695040888963407ULL;  // odd: the one stream the game uses
  uint64_t old = stream.state;
  stream.state = old * kMultiplier + kIncrement;
  uint32_t xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  uint32_t rotation = static_cast<uint32_t>(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

// One bound k >= 1 worked out for a run of draws (a shuffle's): the values below threshold
// (2^32 mod k) are skipped, and the rest's remainder is taken from inverse (2^64 / k rounded
// up, mod 2^64) without a division, exact for every 32-bit value and bound.
struct DrawBound {
  uint32_t bound;
  uint32_t threshold;
  uint64_t inverse;
};
DrawBound MakeDrawBound(int k);

// As StreamRandom(stream, k) for the k bound was made for: the same value, the same draws.
inline int StreamBelow(RandomStream& stream, const DrawBound& bound) {
  for (;;) {
    uint32_t value = StreamNext(stream);
    if (value < bound.threshold) continue;
    uint64_t fraction = bound.inverse * value;
    // The top half of the 96-bit fraction * bound, from its two 32-bit halves.
    uint64_t low = (fraction & 0xFFFFFFFFu) * bound.bound;
    uint64_t high = (fraction >> 32) * bound.bound;
    return static_cast<int>((high + (low >> 32)) >> 32);
  }
}

// The game generator's whole state, taken and put back by the computer's continuations.
RandomStream GameRandomState();
void SetGameRandomState(const RandomStream& state);
