// The console: colours, the coloured writers, hidden text, safe text, and reading.
#include "core/console.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "core/writers.h"
#include "support/session.h"

namespace {

// Both helpers supply an empty input, so a body passed to them must not read from the console; the
// tests of the readers call RunOnConsole themselves.
std::string Plain(const std::function<void()>& body) {
  return RunOnConsole("", body).output;
}
std::string Coloured(const std::function<void()>& body) {
  return RunOnConsole("", body, true).output;
}

// Index 0 is the generic amount and is written last as a number; index 1 gives W and index 5 gives
// G, one letter per mana. So {3, 0, 0, 0, 0, 2} becomes "GG3", while a generic amount of 0 or -1
// writes no digit.
TEST(ManaWriters, LettersFirstThenGeneric) {
  const int8_t none[6] = {0, 0, 0, 0, 0, 0};
  const int8_t minusOne[6] = {-1, 1, 0, 0, 0, 0};
  const int8_t pool[6] = {3, 0, 0, 0, 0, 2};
  const int8_t mixed[6] = {2, 1, 0, 0, 0, 1};
  EXPECT_EQ(Plain([&] { WriteManaCost(none); }), "");
  EXPECT_EQ(Plain([&] { WriteManaCost(minusOne); }), "W");
  EXPECT_EQ(Plain([&] { WriteManaCost(pool); }), "GG3");
  EXPECT_EQ(Coloured([&] { WriteManaCost(mixed); }), "\x1b[97;40mW\x1b[32;40mG\x1b[37;40m2");
}

// The names are compared byte for byte, padding blanks included. The colourless kind and kind 0
// write nothing, and the colourless one leaves no colour sequence behind either.
TEST(KindWriter, NamesInTheirKindColours) {
  EXPECT_EQ(Coloured([] { WriteKindName(ATTR_COLORLESS); }), "");
  EXPECT_EQ(Coloured([] { WriteKindName(ATTR_MOUNTAIN); }), "\x1b[91;40mMoutain");
  EXPECT_EQ(Coloured([] { WriteKindName(ATTR_SORCERY); }), "\x1b[95;40mSorcery ");
  EXPECT_EQ(Coloured([] { WriteKindName(ATTR_SWAMP); }), "\x1b[33;40mSwamp  ");
  EXPECT_EQ(Plain([] { WriteKindName(0); }), "");
}

TEST(ManaSymbols, EachCharacterInItsColour) {
  EXPECT_EQ(Coloured([] { WriteManaSymbols(":W"); }), "\x1b[37;40m:\x1b[97;40mW");
}

// The colour is checked inside the body, while the session is still running. A writer that left
// its own colour set would tint whatever the caller writes next.
TEST(ColouredWriters, LeaveTheTextColourAsTheyFoundIt) {
  const int8_t cost[6] = {1, 1, 1, 1, 1, 1};
  RunOnConsole(
      "",
      [&] {
        ConSetTextColour(PC_LIGHT_CYAN);
        WriteManaCost(cost);
        EXPECT_EQ(ConTextColour(), PC_LIGHT_CYAN);
        WriteKindName(ATTR_FOREST);
        EXPECT_EQ(ConTextColour(), PC_LIGHT_CYAN);
        WriteManaSymbols(":G,C");
        EXPECT_EQ(ConTextColour(), PC_LIGHT_CYAN);
        ConWrite("x");
      },
      true);
}

// With black text the mana, kind and symbol writers add nothing, while ConWrite and ConWriteInt
// keep their width as blanks: 6 for "Secret" and 5 for the number, 11 before the line end. The
// result is the same with colour on, so no escape sequence gives the hidden text away.
TEST(HiddenText, BlackOnBlackIsNeverLegible) {
  const int8_t cost[6] = {2, 1, 1, 1, 1, 1};
  for (bool colour : {false, true}) {
    std::string out = RunOnConsole(
                          "",
                          [&] {
                            ConSetTextColour(PC_BLACK);
                            WriteManaCost(cost);
                            WriteKindName(ATTR_CREATURE);
                            WriteManaSymbols(":W");
                            ConWrite("Secret");
                            ConWriteInt(-42, 5);
                            ConLineEnd();
                          },
                          colour)
                          .output;
    EXPECT_EQ(out,
              "      "
              "     "
              "\n")
        << "colour " << colour;
  }
}

TEST(SafeText, ControlBytesAndBrokenUtf8ShowAsQuestionMarks) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"Jos\xc3\xa9", "Jos\xc3\xa9"},  // valid UTF-8 passes
      {"\x1b[31mX", "?[31mX"},         // no escape sequence reaches the terminal
      {"a\tb\x7f", "a?b?"},            // C0 controls and DEL
      {"\xc2\x85!", "?!"},             // C1 control U+0085
      {"\x9b"
       "2J",
       "?2J"},                                   // raw C1 byte
      {"\xff\xc0\xaf", "???"},                   // not UTF-8, overlong form
      {"\xed\xa0\x80", "???"},                   // surrogate
      {"\xe2\x82", "??"},                        // cut short
      {"\xf0\x9f\x82\xa1", "\xf0\x9f\x82\xa1"},  // four-byte character
  };
  for (const Case& c : cases) {
    String255 name;
    // StrAppendBytes adds to what the string already holds, so the length has to start at 0.
    name.length = 0;
    StrAppendBytes(name, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                   static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Plain([&] { ConWriteStr(name); }), c.shown) << c.bytes;
    EXPECT_EQ(Coloured([&] { ConWriteStr(name); }), "\x1b[37;40m" + c.shown) << c.bytes;
  }
}

// The accented name is 5 bytes but 4 characters, so width 6 puts two blanks in front. The width is
// a minimum: "toolong" in 3 and -32768 in 2 are written whole.
TEST(Widths, RightAlignByCharactersNotBytes) {
  EXPECT_EQ(Plain([] { ConWrite("Jos\xc3\xa9", 6); }), "  Jos\xc3\xa9");
  EXPECT_EQ(Plain([] { ConWrite("toolong", 3); }), "toolong");
  EXPECT_EQ(Plain([] {
              ConWriteInt(-7, 4);
              ConWriteInt(32767);
              ConWriteInt(-32768, 2);
            }),
            "  -732767-32768");
}

TEST(Plain, NoEscapeSequenceAtAll) {
  std::string out = Plain([] {
    ConClearScreen();
    ConTallMode();
    ConSetTextColour(PC_YELLOW);
    ConWrite("a");
    ConSetBackground(PC_BLACK);
    ConBell();
    ConDelay(100);
    ConLineEnd();
  });
  EXPECT_EQ(out, "a\n");
}

// Six of the lines earn a hint and the two blank ones pass silently, which is why the expected
// output is exactly six hints. An exit code of -1 means the body returned without ending the
// program.
TEST(ReadNumber, SkipsBlankLinesAndAsksAgainForNonNumbers) {
  int16_t got = 0;
  std::string lines =
      "  \n"             // blank: not an answer, no hint
      "\n"               // empty: likewise
      "abc\n"            // no number: a hint
      "12x\n"            // a number with more glued to it: a hint
      "99999\n"          // above the range: a hint
      "-32769\n"         // below the range: a hint
      "-\n"              // a sign alone: a hint
      "99999999999\n"    // far above the range: a hint
      " -42 and more\n"  // the answer; the rest of the line is dropped
      "7\n";             // never read
  SessionResult r = RunOnConsole(lines, [&] { got = ConReadNumber(); });
  EXPECT_EQ(got, -42);
  const std::string hint = "Please type a whole number from -32768 to 32767.\n";
  EXPECT_EQ(r.output, hint + hint + hint + hint + hint + hint);
  EXPECT_EQ(r.exitCode, -1);
}

TEST(ReadNumber, TakesTheRangeLimits) {
  int16_t low = 0, high = 0, plus = 0;
  std::string lines =
      "-32768\n"  // the lowest
      "32767\n"   // the highest
      "+5\r\n";   // a plus sign, and a line ended by CR LF
  RunOnConsole(lines, [&] {
    low = ConReadNumber();
    high = ConReadNumber();
    plus = ConReadNumber();
  });
  EXPECT_EQ(low, -32768);
  EXPECT_EQ(high, 32767);
  EXPECT_EQ(plus, 5);
}

// The first line has 300 characters for a capacity of 12. The other 288 must be consumed with it,
// or the second read would get more x's instead of "ab"; the CR is not part of the text either.
TEST(ReadLine, KeepsTheCapacityAndDropsTheRest) {
  String12 first, second;
  RunOnConsole(std::string(300, 'x') + "\r\nab\r\n", [&] {
    ConReadLine(first);
    ConReadLine(second);
  });
  EXPECT_EQ(StrLength(first), 12);
  EXPECT_TRUE(StrEquals(second, "ab"));
}

// The keys follow one another without line ends, so a read that waited for a line or took more
// than one byte would upset the ones after it.
TEST(ReadKey, OneByteEachAndUpperCase) {
  int a = 0, b = 0, c = 0;
  std::string keys =
      "y"      // upper-cased
      "q"      // as it is
      "\x1b";  // Escape
  RunOnConsole(keys, [&] {
    a = ConReadUpperKey();
    b = ConReadKey();
    c = ConReadKey();
  });
  EXPECT_EQ(a, 'Y');
  EXPECT_EQ(b, 'q');
  EXPECT_EQ(c, kEscapeKey);
}

// The prompt leaves its line open, so a line break comes before the message; in the second run
// nothing has been written and the message starts at once. There the blank line is skipped first,
// and the input runs out while the reader is still looking for a number.
TEST(EndOfInput, EndsTheProgramWithOneLine) {
  SessionResult key = RunOnConsole("", [] {
    ConWrite("Choose ->");
    ConReadKey();
    ADD_FAILURE() << "returned after the end of input";
  });
  EXPECT_EQ(key.exitCode, 1);
  EXPECT_EQ(key.output, "Choose ->\nInput ended.\n");
  SessionResult number = RunOnConsole("   \n", [] { ConReadNumber(); });
  EXPECT_EQ(number.exitCode, 1);
  EXPECT_EQ(number.output, "Input ended.\n");
}

// The text has no line end, so it reaches the output only if Shutdown flushes before ending the
// program with the given code.
TEST(Shutdown, FlushesWhatWasWritten) {
  SessionResult r = RunOnConsole("", [] {
    ConWrite("bye");
    Shutdown(3);
  });
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "bye");
}

}  // namespace
