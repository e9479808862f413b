// The game's random generator: reproducible, and R(k) uniform over 0..k-1.
#include "core/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Random, SameSeedSameSequence) {
  SeedRandom(42);
  uint32_t first[8];
  for (uint32_t& v : first) v = RandomNext();
  SeedRandom(42);
  for (uint32_t v : first) EXPECT_EQ(RandomNext(), v);
  SeedRandom(43);
  int same = 0;
  for (uint32_t v : first) same += RandomNext() == v;
  EXPECT_LT(same, 2);
}

// Each bounded draw is the raw value's remainder, after skipping the values below 2^32 mod k,
// for bounds small and large, changing from draw to draw and staying the same.
TEST(Random, BoundedDrawIsTheRemainderOfTheRawValue) {
  const int bounds[] = {1, 2, 3, 7, 25, 25, 25, 60, 100, 127, 1000, 65537, 1 << 30, 2147483647};
  RandomStream stream;
  SeedStream(stream, 7);
  for (int round = 0; round < 200; ++round) {
    for (int k : bounds) {
      RandomStream copy = stream;
      uint32_t bound = static_cast<uint32_t>(k);
      uint32_t value;
      do {
        value = StreamNext(copy);
      } while (value < (0u - bound) % bound);
      EXPECT_EQ(StreamRandom(stream, k), static_cast<int>(value % bound)) << "bound " << k;
      EXPECT_EQ(stream.state, copy.state);
    }
  }
}

// A bound worked out once for a run of draws gives each draw as the bounded draw does, and
// takes as many raw values.
TEST(Random, DrawsOfOneBoundAreTheBoundedDraws) {
  const int bounds[] = {1, 2, 3, 7, 25, 60, 100, 127, 1000, 65537, 1 << 30, 2147483647};
  for (int k : bounds) {
    RandomStream stream, copy;
    SeedStream(stream, 11);
    copy = stream;
    DrawBound bound = MakeDrawBound(k);
    for (int draw = 0; draw < 500; ++draw) {
      EXPECT_EQ(StreamBelow(copy, bound), StreamRandom(stream, k)) << "bound " << k;
      EXPECT_EQ(copy.state, stream.state);
    }
  }
}

TEST(Random, BoundedDrawStaysInRange) {
  SeedRandom(1);
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(0), 0);
  for (int i = 0; i < 10000; ++i) {
    int v = Random(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}

TEST(Random, BoundedDrawIsUniform) {
  // Chi-square over the values of R(k) for the bounds the game uses; 1e-6 tail limits.
  struct Case {
    int k;
    double limit;  // chi-square critical value for k - 1 degrees of freedom at p = 1e-6
  };
  const Case cases[] = {{2, 23.9}, {3, 27.6}, {7, 35.9}, {200, 306.0}, {480, 648.0}};
  SeedRandom(2024);
  for (const Case& c : cases) {
    const int draws = 200 * c.k;
    int counts[480] = {};
    for (int i = 0; i < draws; ++i) ++counts[Random(c.k)];
    double expected = static_cast<double>(draws) / c.k, chi = 0;
    for (int v = 0; v < c.k; ++v) chi += std::pow(counts[v] - expected, 2) / expected;
    EXPECT_LT(chi, c.limit) << "k=" << c.k;
  }
}

}  // namespace
