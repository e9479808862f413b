// The plan and colour dialogues, as transcripts on the plain console.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

// Feeds typed answers to the deck-size, card-count and colour questions and compares the console
// text and the stored values with what is expected. GenerateDeck runs both dialogues in a row on
// the global deckPlans, while AskDeckPlan changes a local DeckPlan passed to it and AskDeckColours
// returns its result. The helpers rebuild the plan line and the questions character for character,
// so a transcript is their concatenation in the order asked. Answers must be queued in that order:
// size, lands, creatures, artifacts, sorceries, instants, then the colour count and codes. A
// refused answer uses up one more line of input.
const char* const kSizeQuestion = "How many card you play (25 or 60)[0-default]?";
const char* const kColourCountQuestion = "How many color you play?(1..5) ";

// The plan line and the empty line after it, colours aside.
std::string PlanLine(std::initializer_list<int> values) {
  // The position of a name is the index of its plan entry. Entry 0 is the deck size and has no
  // name, so a plan of 40 cards starts with "[ = 40]". The trailing spaces of the last two names
  // are part of the expected text.
  static const char* const kNames[] = {
      "", "Land", "Creature", "Enchanted", "Enchantment", "Artifact", "Sorcery ", "Instant "};
  std::string line;
  int i = 0;
  for (int v : values) line += "[" + std::string(kNames[i++]) + " = " + std::to_string(v) + "]";
  return line + "\n\n";
}

// The maximum comes as text already padded to three characters, such as " 60" or "  0". The hint
// is text too, because artifacts, sorceries and instants get "up to you" where lands and creatures
// get a number.
std::string CountQuestion(const std::string& name, const std::string& maximum,
                          const std::string& hint) {
  return "How many " + name + " you play? (Maximum=" + maximum + ")  Suggestion : " + hint + ". ";
}

// k counts from 0, and the question brings its own leading line break because the colour count
// question before it ends without one.
std::string ColourQuestion(int k) {
  return "\nDeck color " + std::to_string(k) + " (W-1,U-2,B-3,R-4,G-5) =";
}

// Entries not listed stay 0 through the empty initializer. A list longer than the entry array
// would write past its end.
DeckPlan Plan(std::initializer_list<int> values) {
  DeckPlan plan{};
  int i = 0;
  for (int v : values) plan.entry[i++] = static_cast<int8_t>(v);
  return plan;
}

// Compares just the entries listed, starting at the deck size; a shorter list leaves the rest
// unchecked.
void ExpectPlan(const DeckPlan& plan, std::initializer_list<int> values) {
  int i = 0;
  for (int v : values) {
    EXPECT_EQ(plan.entry[i], v) << "plan element " << i;
    ++i;
  }
}

TEST(DeckPlanDialogue, ZeroKeepsTheWholePlanAndTheColoursAreStillAsked) {
  FreshGame(3);
  deckPlans[0] = Plan({40, 16, 10, 0, 0, 4, 5, 5});
  std::string keys =
      "0\n"   // size: 0 keeps the whole plan
      "1\n"   // one colour:
      "3\n";  //   black
  SessionResult run = RunOnConsole(keys, [] { GenerateDeck(0); });

  // One plan line and one size question show that 0 skips the card counts entirely. The colour
  // dialogue follows, then a summary of entries 1 to 7 without the deck size.
  std::string expected = PlanLine({40, 16, 10, 0, 0, 4, 5, 5}) + kSizeQuestion +
                         kColourCountQuestion + ColourQuestion(0) +
                         "           Land =  16\n"
                         "       Creature =  10\n"
                         "      Enchanted =   0\n"
                         "    Enchantment =   0\n"
                         "       Artifact =   4\n"
                         "       Sorcery  =   5\n"
                         "       Instant  =   5\n";
  EXPECT_EQ(run.output, expected);
  // -1 means the code under test returned by itself; a run that needs more input than was queued
  // ends with another exit code.
  EXPECT_EQ(run.exitCode, -1);
  ExpectPlan(deckPlans[0], {40, 16, 10, 0, 0, 4, 5, 5});
}

// Sizes refused, as the low 8 bits of the answer read back as a signed byte. The plan line
// of the second question shows the refused value; the closing 0 keeps the old plan.
TEST(DeckPlanDialogue, RefusedSizesAreAskedAgain) {
  struct Case {
    const char* answer;
    int stored;
  };
  // The neighbours of the accepted sizes are here: 24 and 26 around 25, 39 below 40, 101 above
  // 100. 128 is kept as -128 and 255 as -1, so both are refused as negative sizes.
  const Case cases[] = {{"1", 1},     {"24", 24},   {"26", 26},    {"39", 39},  {"-1", -1},
                        {"101", 101}, {"127", 127}, {"128", -128}, {"255", -1}, {"-100", -100}};
  for (const Case& c : cases) {
    FreshGame(1);
    DeckPlan plan = kInitialDeckPlan;
    // Starts as true so that the check below proves AskDeckPlan returned false, its answer when
    // the old plan is kept.
    bool entered = true;
    SessionResult run =
        RunOnConsole(std::string(c.answer) + "\n0\n", [&] { entered = AskDeckPlan(plan); });
    EXPECT_EQ(run.output, PlanLine({25, 10, 4, 0, 0, 3, 4, 4}) + kSizeQuestion +
                              PlanLine({c.stored, 10, 4, 0, 0, 3, 4, 4}) + kSizeQuestion)
        << "answer " << c.answer;
    EXPECT_FALSE(entered);
    ExpectPlan(plan, {25, 10, 4, 0, 0, 3, 4, 4});
  }
}

TEST(DeckPlanDialogue, AcceptedSizesGoOnToTheCounts) {
  struct Case {
    const char* answer;
    int stored;
  };
  // The range is checked after the cut to eight bits: 300 - 256 = 44 and 356 - 256 = 100 both
  // pass, although the typed numbers are above 100.
  const Case cases[] = {{"25", 25},   {"40", 40},  {"60", 60},
                        {"100", 100}, {"300", 44}, {"356", 100}};
  for (const Case& c : cases) {
    FreshGame(1);
    DeckPlan plan = kInitialDeckPlan;
    bool entered = false;
    // Five zeros answer the five counts that are asked. The counts need not add up to the deck
    // size: a plan of 60 with no cards of any type is accepted.
    SessionResult run = RunOnConsole(std::string(c.answer) + "\n0\n0\n0\n0\n0\n",
                                     [&] { entered = AskDeckPlan(plan); });
    EXPECT_EQ(run.exitCode, -1) << "answer " << c.answer;
    EXPECT_TRUE(entered);
    ExpectPlan(plan, {c.stored, 0, 0, 0, 0, 0, 0, 0});
  }
}

TEST(DeckPlanDialogue, CountAboveTheRoomLeftIsAskedAgainWithThePlanLine) {
  FreshGame(1);
  DeckPlan plan = kInitialDeckPlan;
  bool entered = false;
  SessionResult run = RunOnConsole(
      "60\n"  // the size
      "24\n"  // lands: 36 left
      "37\n"  // creatures: one too many
      "36\n"  // creatures: fills the deck
      "-1\n"  // artifacts: negative
      "0\n"   // artifacts
      "0\n"   // sorceries
      "0\n",  // instants
      [&] { entered = AskDeckPlan(plan); });

  // A refused count is stored before it is checked, so the next plan line shows 37 or -1 while the
  // maximum stays as it was. The room shrinks by accepted counts only: 60 - 24 = 36, then 36 - 36
  // = 0. The creature suggestion stays at 24 because it comes from the deck size, not from the
  // room left. No plan line follows the last answer.
  std::string expected =
      PlanLine({25, 10, 4, 0, 0, 3, 4, 4}) + kSizeQuestion + PlanLine({60, 10, 4, 0, 0, 3, 4, 4}) +
      CountQuestion("Land", " 60", "24") + PlanLine({60, 24, 4, 0, 0, 3, 4, 4}) +
      CountQuestion("Creature", " 36", "24") + PlanLine({60, 24, 37, 0, 0, 3, 4, 4}) +
      CountQuestion("Creature", " 36", "24") + PlanLine({60, 24, 36, 0, 0, 3, 4, 4}) +
      CountQuestion("Artifact", "  0", "up to you") + PlanLine({60, 24, 36, 0, 0, -1, 4, 4}) +
      CountQuestion("Artifact", "  0", "up to you") + PlanLine({60, 24, 36, 0, 0, 0, 4, 4}) +
      CountQuestion("Sorcery ", "  0", "up to you") + PlanLine({60, 24, 36, 0, 0, 0, 0, 4}) +
      CountQuestion("Instant ", "  0", "up to you");
  EXPECT_EQ(run.output, expected);
  EXPECT_TRUE(entered);
  ExpectPlan(plan, {60, 24, 36, 0, 0, 0, 0, 0});
}

TEST(DeckPlanDialogue, SuggestionIsFortyPercentAndUnaskedTypesKeepTheirCounts) {
  FreshGame(1);
  // The 2 and 1 are the enchanted and enchantment counts, which have no question. They must
  // survive, and they do not lower the creature maximum, which is still 45 after 0 lands.
  DeckPlan plan = Plan({25, 10, 4, 2, 1, 3, 4, 4});
  std::string keys =
      "45\n"  // the size
      "0\n"   // lands
      "0\n"   // creatures
      "0\n"   // artifacts
      "0\n"   // sorceries
      "0\n";  // instants
  SessionResult run = RunOnConsole(keys, [&] { AskDeckPlan(plan); });
  EXPECT_NE(run.output.find(CountQuestion("Land", " 45", "18")), std::string::npos);
  EXPECT_NE(run.output.find(CountQuestion("Creature", " 45", "18")), std::string::npos);
  ExpectPlan(plan, {45, 0, 0, 2, 1, 0, 0, 0});
}

TEST(DeckPlanDialogue, SuggestionIsRoundedToTheNearestCard) {
  // 40% of 42, 43 and 44 is 16.8, 17.2 and 17.6, giving 17, 17 and 18. A whole deck size cannot
  // land on an exact half, since 40% of it moves in steps of 0.4 with fractions that are even
  // tenths.
  const int cases[][2] = {{25, 10}, {40, 16}, {42, 17}, {43, 17}, {44, 18}, {99, 40}, {100, 40}};
  for (const auto& c : cases) {
    FreshGame(1);
    DeckPlan plan = kInitialDeckPlan;
    SessionResult run =
        RunOnConsole(std::to_string(c[0]) + "\n0\n0\n0\n0\n0\n", [&] { AskDeckPlan(plan); });
    std::string size = std::to_string(c[0]);
    // The maximum is three characters wide, so a two-digit size gets one leading space and 100
    // gets none.
    EXPECT_NE(run.output.find(
                  CountQuestion("Land", size.size() < 3 ? " " + size : size, std::to_string(c[1]))),
              std::string::npos)
        << "deck size " << c[0];
  }
}

TEST(ColourDialogue, CountAndCodesOutOfRangeAreAskedAgain) {
  FreshGame(1);
  DeckColours colours{};
  SessionResult run = RunOnConsole(
      "0\n"   // the colour count: 0 refused
      "6\n"   // 6 refused
      "2\n"   // two colours
      "0\n"   // colour 0: 0 refused
      "3\n"   //   black
      "6\n"   // colour 1: 6 refused
      "5\n",  //   green
      [&] { colours = AskDeckColours(); });
  // The count question appears three times, for 0, 6 and 2, and each colour twice. A refused code
  // repeats the question for the same colour and does not go back to the count.
  std::string expected = std::string(kColourCountQuestion) + kColourCountQuestion +
                         kColourCountQuestion + ColourQuestion(0) + ColourQuestion(0) +
                         ColourQuestion(1) + ColourQuestion(1);
  EXPECT_EQ(run.output, expected);
  // Stops the test on a wrong count, as the codes below mean nothing then.
  ASSERT_EQ(colours.count, 2);
  EXPECT_EQ(colours.code[0], COLOUR_BLACK);
  EXPECT_EQ(colours.code[1], COLOUR_GREEN);
}

TEST(ColourDialogue, RepeatedColoursAreKeptInOrder) {
  FreshGame(1);
  DeckColours colours{};
  // A colour may be chosen more than once: the second white takes its own place and is not merged
  // or asked again, so green ends up third.
  std::string keys =
      "3\n"   // three colours:
      "1\n"   //   white
      "1\n"   //   white again
      "5\n";  //   green
  RunOnConsole(keys, [&] { colours = AskDeckColours(); });
  ASSERT_EQ(colours.count, 3);
  EXPECT_EQ(colours.code[0], COLOUR_WHITE);
  EXPECT_EQ(colours.code[1], COLOUR_WHITE);
  EXPECT_EQ(colours.code[2], COLOUR_GREEN);
}

}  // namespace
