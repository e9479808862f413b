// Faults found from outside, each mended: what a record keeps of a line the input left
// unfinished, and the other ones below.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/session_record.h"
#include "deck/record_transfer.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

int GiveSeven(bool line, uint8_t* out, int) {
  if (line) return -1;
  out[0] = '7';
  return 1;
}

// Input that ends in the middle of a line, with an answer given after it: the record ends the
// line, so its replay reads the given answer as the answer it was, not as more of the line.
TEST(MendedFaults, ALineTheInputLeftUnfinishedIsEndedInTheRecord) {
  ScratchFolder folder;
  ASSERT_TRUE(RecordStart("cut.replay", 4, nullptr, 0));
  SessionResult r = RunOnConsole("ab", [] {
    uint8_t line[16];
    int length = 0;
    ConReadLineBytes(line, static_cast<int>(sizeof line), &length);
    ConSetAnswerSource(GiveSeven);
    int key = ConReadKey();
    ConSetAnswerSource(nullptr);
    ConWriteInt(length);
    ConWrite(" ");
    ConWriteInt(key);
  });
  ConSetAnswerSource(nullptr);
  RecordFinish();
  EXPECT_EQ(r.output, "72 55");
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(LoadReplay("cut.replay", &replay, problem)) << problem;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), "ab\n7");
}

// A deck saved under the name of the record being written (the record named auto1.dec, or its
// name typed at a save) is refused with a line; the record is kept and still replays.
TEST(MendedFaults, ASaveNeverWritesOverTheLiveRecord) {
  ScratchFolder folder;
  PlayGame(25, PHASE_MAIN1);
  ASSERT_TRUE(RecordStart("auto1.dec", 4, nullptr, 0));
  RecordInput(reinterpret_cast<const uint8_t*>("xy"), 2);
  RecordFlush();
  char reason[kReasonCapacity];
  EXPECT_FALSE(SaveRecordFile("auto1.dec", 0, reason));
  EXPECT_STREQ(reason,
               "Cannot save deck file 'auto1.dec': it is the session record being written.");
  EXPECT_TRUE(SaveRecordFile("auto2.dec", 1, reason)) << reason;  // another name saves
  RecordFinish();
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(LoadReplay("auto1.dec", &replay, problem)) << problem;
  EXPECT_EQ(replay.fileCount, 2);  // the refused save and the other, as the record tells them
}

}  // namespace
