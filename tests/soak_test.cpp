// A short soak: whole random sessions, each in a child process of the checked, sanitized game.
// A crash, a sanitizer report, a broken invariant or a hang in any of them is a finding; the
// sessions must also get far enough to exercise the stack and combat, or they test little.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/soak_driver.h"

namespace {

TEST(Soak, ShortRunFindsNothingAndReachesTheStackAndCombat) {
  // Findings stay in the test's folder, to be replayed.
  std::filesystem::create_directory("soak-findings");
  constexpr long kSessions = 160;
  SoakFigures f = RunSoak(1, kSessions, "soak-findings", 4);
  EXPECT_EQ(f.sessions, kSessions);
  EXPECT_EQ(f.findings, 0) << "first finding: " << f.firstFinding;
  EXPECT_GT(f.games, kSessions / 2);
  EXPECT_GT(f.sessionsWithStack, kSessions / 2);
  EXPECT_GT(f.sessionsWithCombat, kSessions / 2);
}

}  // namespace
