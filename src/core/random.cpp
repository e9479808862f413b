// PCG32 (XSH RR output) with a fixed stream, and an unbiased bounded draw. The same seed gives
// the same sequence on every machine and library, so --seed reproduces a whole session.
#include "core/random.h"

#include <time.h>
#include <unistd.h>

namespace {

RandomStream game = {0x853c49e6748fea9bULL};

}  // namespace

void SeedStream(RandomStream& stream, uint64_t seed) {
  stream.state = 0;
  StreamNext(stream);
  stream.state += seed;
  StreamNext(stream);
}

namespace {

// value mod bound without a division, from bound's inverse: inverse = 2^64 / bound rounded up
// (mod 2^64), and the remainder is the top 64 bits of (inverse * value mod 2^64) * bound,
// exact for every 32-bit value and bound. Draws mostly come in runs with one bound (a
// shuffle's), so the last bound's inverse is kept.
struct Divisor {
  uint32_t bound;
  uint64_t inverse;
};
Divisor lastDivisor = {1, 0};

uint32_t Remainder(uint32_t value, uint32_t bound) {
  if (bound != lastDivisor.bound) lastDivisor = Divisor{bound, ~uint64_t{0} / bound + 1};
  uint64_t fraction = lastDivisor.inverse * value;
  // The top half of the 96-bit fraction * bound, from its two 32-bit halves.
  uint64_t low = (fraction & 0xFFFFFFFFu) * bound;
  uint64_t high = (fraction >> 32) * bound;
  return static_cast<uint32_t>((high + (low >> 32)) >> 32);
}

}  // namespace

DrawBound MakeDrawBound(int k) {
  uint32_t bound = static_cast<uint32_t>(k < 1 ? 1 : k);
  return DrawBound{bound, (0u - bound) % bound, ~uint64_t{0} / bound + 1};
}

int StreamRandom(RandomStream& stream, int k) {
  if (k < 1) return 0;
  uint32_t bound = static_cast<uint32_t>(k);
  // Values below 2^32 mod k would be drawn once more often than the rest: skip them. That
  // threshold is below k, so a value of k or more passes without working it out.
  for (;;) {
    uint32_t value = StreamNext(stream);
    if (value >= bound || value >= (0u - bound) % bound)
      return static_cast<int>(Remainder(value, bound));
  }
}

uint32_t RandomNext() {
  return StreamNext(game);
}

void SeedRandom(uint64_t seed) {
  SeedStream(game, seed);
}

uint64_t ClockSeed() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000007ULL ^ static_cast<uint64_t>(now.tv_nsec) ^
         (static_cast<uint64_t>(getpid()) << 32);
}

int Random(int k) {
  return StreamRandom(game, k);
}

RandomStream GameRandomState() {
  return game;
}

void SetGameRandomState(const RandomStream& state) {
  game = state;
}
