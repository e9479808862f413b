// Once the game has started, nothing is allocated on the heap: this binary replaces the
// global allocation functions and counts what a scripted stretch of play asks of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/session_record.h"
#include "game/game_loop.h"
#include "solo/search.h"
#include "solo/solo.h"
#include "support/memory_console.h"
#include "support/session.h"

namespace {

bool counting;
long allocations;
pid_t countingProcess;  // the test's own process; a thinking copy that allocates dies of it
constexpr int kAllocatedInACopy = 99;

void Count() {
  if (!counting) return;
  ++allocations;
  // In a thinking copy: it ends, and its search fails.
  if (countingProcess != 0 && getpid() != countingProcess) _exit(kAllocatedInACopy);
}

void* Allocate(std::size_t size) {
  Count();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Output goes to a fixed buffer: the test's own capture must not allocate either.
char screen[1 << 22];
std::size_t screenLength;
void ToScreen(const char* bytes, std::size_t length) {
  if (length > sizeof screen - screenLength) length = sizeof screen - screenLength;
  std::memcpy(screen + screenLength, bytes, length);
  screenLength += length;
}

ConsoleScript ScriptOnScreen(const std::string& script) {
  ConsoleScript on;
  on.input = script.data();
  on.length = script.size();
  on.sink = ToScreen;
  return on;
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

int* volatile probe;

TEST(NoHeap, TheCountSeesAnAllocation) {
  allocations = 0;
  counting = true;
  probe = new int(5);  // kept in a volatile, so the compiler cannot leave the allocation out
  counting = false;
  delete probe;
  EXPECT_EQ(allocations, 1);
}

// Title; both players take the default name and a generated deck from the kept plan in one
// colour, shuffle once, keep the hand; then four turns, every menu key tried in MAIN 1,
// until the input runs out in the fifth.
std::string FourTurnsScript() {
  std::string script = StartAndSetUpBothPlayers();
  for (int turn = 0; turn < 4; ++turn)
    script +=
        "00"     // UPKEEP: both pass
        "12"     // MAIN 1: show own zones, then the opponent's
        "40\n"   // tap no land
        "50\n"   // cast no creature
        "60\n"   // cast no spell
        "70\n"   // use no skill
        "STCPP"  // resolve an empty stack twice, no combat damage, the flag turned and back
        "30\n"   // no land played, which still counts as acting
        "0"      // pass: the opponent gets the menu
        "0"      // and passes, which ends the exchange
        "00"     // ATTACK
        "E00"    // MAIN 2: End Turn changes nothing here
        "00"     // DISCARD
        "\n";    // Please enter to continued...
  return script;
}

TEST(NoHeap, ScriptedSessionAllocatesNothing) {
  ScratchFolder folder;  // for the automatic saves
  std::string script = FourTurnsScript();
  ResetGameState();
  SeedRandom(99);
  int code = RunOnMemoryConsole(ScriptOnScreen(script), [] {
    allocations = 0;
    counting = true;
    RunSession();
  });
  counting = false;
  EXPECT_EQ(code, 1) << "the script ends the input";
  EXPECT_EQ(allocations, 0);
  std::string shown(screen, screenLength);
  EXPECT_NE(shown.find("-[ENDING]"), std::string::npos) << "play reached a turn's end";
}

// Recording the session as it is played allocates nothing either.
TEST(NoHeap, RecordedSessionAllocatesNothing) {
  ScratchFolder folder;
  std::string script = FourTurnsScript();
  ResetGameState();
  SeedRandom(99);
  bool started = false;
  RunOnMemoryConsole(ScriptOnScreen(script), [&started] {
    allocations = 0;
    counting = true;
    started = RecordStart("session.replay", 99, nullptr, 0);
    RunSession();
  });
  counting = false;
  ASSERT_TRUE(started);
  EXPECT_EQ(allocations, 0);
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(LoadReplay("session.replay", &replay, problem)) << problem;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), script);
}

// Headless games of the solo players, the computer's search included, allocate nothing either:
// neither this process nor its thinking copies (a copy that allocates ends, and its search
// falls back to greedy's answer).
TEST(NoHeap, SelfPlayAllocatesNothing) {
  ConStartMemory(nullptr, 0, nullptr, false);
  allocations = 0;
  countingProcess = getpid();
  long fallenBack = SearchesFallenBack();
  counting = true;
  SelfPlayTable quick = RunSelfPlay(4, KIND_GREEDY, KIND_RANDOM, 3, 1);
  SelfPlayTable searched = RunSelfPlay(1, KIND_COMPUTER, KIND_RANDOM, 3, 2);
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(quick.games, 4);
  EXPECT_GT(searched.playouts, 0) << "the computer searched";
  EXPECT_EQ(SearchesFallenBack(), fallenBack) << "a thinking copy allocated";
}

}  // namespace
