// Input from outside the game (deck files, replay files, option words, file names) and the
// places the game's output goes (standard output, the record), each as a hostile user or a
// broken disk would have them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path kCorpus = fs::path(VELLUMAR_SOURCE_DIR) / "tests/corpus/deck_files";

// Byte offsets of the deck-file image (card c from 1).
int NumberAt(int c) { return 4177 + 13 * (c - 1); }
int AttributeAt(int c, int k) { return 269 + 39 * (c - 1) + k; }
int TappedAt(int c) { return 6278 + (c - 1); }
constexpr int kManaPoolAt = 4171;
constexpr int kLandPlayedAt = 6380;

// A record that breaks what play keeps between its steps is refused at the load with the first
// broken rule; before, these loaded and the checked game aborted at the first turn.
TEST(OutsideInput, LoadRefusesRecordsThatBreakWhatPlayKeeps) {
  const Bytes valid = ReadBytes(kCorpus / "valid_60.dec");
  ASSERT_EQ(valid.size(), static_cast<size_t>(kDeckFileSize));
  struct Case {
    std::vector<std::pair<int, uint8_t>> changes;
    const char* reason;
  } cases[] = {
      {{{NumberAt(1), 5}, {NumberAt(2), 5}}, "cards 1 and 2 both have display number 5."},
      {{{NumberAt(3), 61}}, "card 3 has display number 61, its deck numbers cards 1 to 60."},
      {{{NumberAt(3), 0x80}}, "card 3 has display number -128, its deck numbers cards 1 to 60."},
      {{{NumberAt(1), 0}}, "only some of its cards have display numbers, a deck numbers all."},
      {{{AttributeAt(4, 6), 9}}, "card 4 has 9 in attribute element 6, which holds 0 or its own code."},
      {{{AttributeAt(100, 0), 0xFF}},
       "card 100 has 255 in attribute element 0, which holds 0 or its own code."},
      {{{TappedAt(5), 2}}, "card 5 has tapped flag 2, a flag is 0 or 1."},
      {{{kLandPlayedAt + 2, 7}}, "its turn flags hold 7, a flag is 0 or 1."},
      {{{kManaPoolAt + 2, 0xFF}}, "its mana pool holds -1, a pool holds 0 or more."},
  };
  for (const Case& c : cases) {
    Bytes image = valid;
    for (auto [offset, value] : c.changes) image[static_cast<size_t>(offset)] = value;
    char reason[640];
    EXPECT_FALSE(CheckDeckImage(image.data(), image.size(), "t.dec", reason, sizeof reason));
    EXPECT_EQ(std::string(reason), std::string("Cannot load deck file 't.dec': ") + c.reason);
  }
  // A slot saved before it held a deck has no numbers: no deck, and set-up could not deal it.
  Bytes unnumbered = valid;
  for (int c = 1; c <= 60; ++c) unnumbered[static_cast<size_t>(NumberAt(c))] = 0;
  char reason[640];
  EXPECT_FALSE(CheckDeckImage(unnumbered.data(), unnumbered.size(), "t.dec", reason, sizeof reason));
  EXPECT_STREQ(reason, "Cannot load deck file 't.dec': its cards have no display numbers, it holds no deck.");
}

// The project's own hostile files the loader accepted and the checked game could not play.
TEST(OutsideInput, CorpusFilesThatBrokePlayAreRefused) {
  for (const char* name : {"hostile_attributes_ff.dec", "hostile_numbers_equal.dec",
                           "hostile_numbers_negative.dec", "hostile_shuffle_numbers.dec",
                           "fuzz_found_1.dec", "fuzz_found_2.dec", "fuzz_found_4.dec",
                           "fuzz_found_5.dec", "fuzz_found_6.dec", "fuzz_found_7.dec"}) {
    PlayerRecord record;
    char reason[640];
    EXPECT_FALSE(ReadDeckFile((kCorpus / name).c_str(), record, reason, sizeof reason)) << name;
  }
}

}  // namespace
