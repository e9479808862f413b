// Faults found by trying the game as a hostile deck file and a careless user would, each kept
// here with the case that showed it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <string>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/process.h"
#include "support/session.h"

namespace {

// A loaded plan may hold counts the dialogue never produces. Whether the player keeps it or
// types a new one (Enchanted and Enchantment keep the loaded counts), generation must end with
// a whole deck.
TEST(Hardening, GenerationEndsForPlansNoDialogueMakes) {
  struct Case {
    const char* what;
    DeckPlan plan;
    std::string keys;
  } cases[] = {
      {"kept plan whose land correction would wrap",
       {{60, 20, 10, -100, 0, 0, 0, 0}},
       "0\n"       // keep the plan shown
       "1\n1\n"},  // one colour: white
      {"typed plan beside two hostile counts",
       {{60, 20, 10, -100, -100, 0, 0, 0}},
       "60\n"                // deck size
       "20\n20\n10\n5\n5\n"  // lands, creatures, artifacts, sorceries, instants
       "2\n3\n4\n"},         // two colours: black, red
      {"no count left for any type", {{40, -5, -5, -5, -5, -5, -5, 0}}, "0\n1\n5\n"},
  };
  for (const Case& c : cases) {
    FreshGame(5);
    deckPlans[0] = c.plan;
    SessionResult r = RunOnConsole(c.keys, [] { GenerateDeck(0); });
    EXPECT_EQ(r.exitCode, -1) << c.what;
    int size = DeckSize(0);
    for (int card = 1; card <= size; ++card) {
      EXPECT_EQ(players[0].stats[card].number, card) << c.what;
      EXPECT_NE(FirstCardType(0, card), 0) << c.what << " card " << card;
    }
  }
}

}  // namespace

namespace {

// Standard input in non-blocking mode with nothing in it yet: the game waits for the keys
// instead of taking the empty read for the end of input.
TEST(Hardening, NonBlockingInputIsWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    execl(VELLUMAR_BINARY, VELLUMAR_BINARY, "--seed", "3", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  usleep(300 * 1000);        // the game starts and asks with no input there
  signal(SIGPIPE, SIG_IGN);  // a game that has already given up closed its end
  const char keys[] = "y";   // title: keep the size; then the input ends
  EXPECT_EQ(write(in[1], keys, 1), 1);
  close(in[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(output.find("Player 0's name is "), std::string::npos) << output;
}

}  // namespace

namespace {

// What the game writes on a pseudo-terminal up to its first deck question, run with args and,
// when noColour is set, NO_COLOR=1 in its environment.
std::string ScreenUpToTheDeckQuestion(const char* colourOption, bool noColour) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    close(master);
    login_tty(slave);
    setenv("TERM", "xterm", 1);
    if (noColour) setenv("NO_COLOR", "1", 1);
    execl(VELLUMAR_BINARY, VELLUMAR_BINARY, "--seed", "3", colourOption,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string screen;
  const char keys[] = "yAnn\n";  // title: keep the size; the name
  if (write(master, keys, sizeof keys - 1) < 0) return "";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (screen.find("new Deck ok?") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[1024];
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    screen.append(buffer, static_cast<size_t>(got));
  }
  close(master);  // the game is hung up on
  int status = 0;
  waitpid(child, &status, 0);
  return screen;
}

// Every escape sequence in text other than the clear screen and the cursor home.
size_t OtherEscapes(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
    if (text.compare(at, 4, "\x1b[2J") != 0 && text.compare(at, 3, "\x1b[H") != 0) ++count;
  }
  return count;
}

// Two players share one screen, so it clears between their set-ups in every colour mode; the
// colours themselves follow the option.
TEST(Hardening, TheScreenClearsWithoutColourToo) {
  for (bool noColour : {false, true}) {
    const char* option = noColour ? "--color=auto" : "--color=never";
    std::string screen = ScreenUpToTheDeckQuestion(option, noColour);
    EXPECT_NE(screen.find("new Deck ok?"), std::string::npos) << option;
    EXPECT_NE(screen.find("\x1b[2J\x1b[H"), std::string::npos) << option;
    EXPECT_EQ(OtherEscapes(screen), 0u) << option;
  }
  // Into a pipe, only --color=always clears.
  ProcessResult never = RunGame({"--seed", "3", "--color=never"}, "yAnn\n");
  EXPECT_EQ(never.output.find('\x1b'), std::string::npos);
  ProcessResult always = RunGame({"--seed", "3", "--color=always"}, "yAnn\n");
  EXPECT_NE(always.output.find("\x1b[2J\x1b[H"), std::string::npos);
}

}  // namespace
