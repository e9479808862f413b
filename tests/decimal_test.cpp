// Whole numbers in decimal, both ways, at the edges of their range.
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Checks the returned length against the finished text on each call, so every comparison below
// also proves that the length leaves out the terminator.
std::string Formatted(long value) {
  char text[kIntTextCapacity];
  int length = FormatInt(value, text);
  EXPECT_EQ(static_cast<size_t>(length), std::string(text).size()) << value;
  return text;
}

TEST(Decimal, FormatsEveryValueWithItsSign) {
  EXPECT_EQ(Formatted(0), "0");
  EXPECT_EQ(Formatted(7), "7");
  EXPECT_EQ(Formatted(-32768), "-32768");
  EXPECT_EQ(Formatted(LONG_MAX), std::to_string(LONG_MAX));
  // LONG_MIN has no positive counterpart in a long, so code that just negates the value before
  // taking its digits would overflow here.
  EXPECT_EQ(Formatted(LONG_MIN), std::to_string(LONG_MIN));
  // Every length from one digit to three, around the edges of the short ones.
  for (long value : {-100L, -99L, -10L, -9L, -1L, 9L, 10L, 11L, 99L, 100L, 101L, 999L, 1000L})
    EXPECT_EQ(Formatted(value), std::to_string(value));
  char text[kIntTextCapacity];
  EXPECT_EQ(FormatUnsigned(UINT64_MAX, text), 20);
  EXPECT_STREQ(text, "18446744073709551615");
}

TEST(Decimal, ParsesDigitsOnlyAndNothingBeyondSixtyFourBits) {
  struct Case {
    const char* text;
    bool number;
    uint64_t value;
  };
  // The third text is the largest 64-bit value and the fourth is one more, so the limit is tested
  // on its last digit. The entries after that hold a sign, a space, a letter or nothing at all.
  const Case cases[] = {
      {"0", true, 0},
      {"0042", true, 42},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12x", false, 0},
  };
  for (const Case& c : cases) {
    // A starting value that no case parses to: it must still be there after a refusal, which shows
    // that a failed parse leaves the output alone.
    uint64_t value = 12345;
    EXPECT_EQ(ParseUnsigned(c.text, &value), c.number) << '"' << c.text << '"';
    EXPECT_EQ(value, c.number ? c.value : 12345u) << '"' << c.text << '"';
  }
  uint64_t value = 0;
  EXPECT_FALSE(ParseUnsigned(nullptr, &value));
  EXPECT_TRUE(ParseUnsigned("123", 2, &value)) << "only the bytes given are read";
  EXPECT_EQ(value, 12u);
}

}  // namespace
