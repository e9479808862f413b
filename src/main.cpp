// Vellumar: a two-player hot-seat duel of invented cards, for the colour text terminal.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/game_loop.h"
#include "core/random.h"
#include "core/write_all.h"
#include "deck/deck.h"

namespace {

// Standard output and error are for the options only; a failed write has no one to tell.
void Say(int fd, const char* text) {
  WriteAll(fd, text, strlen(text));
}

constexpr const char* kUsage =
    "Usage: vellumar [--seed N] [--color=auto|always|never] [--list-deck FILE]\n";

constexpr const char* kHelp =
    "Usage: vellumar [OPTION]...\n"
    "A two-player hot-seat duel of randomly invented cards, for the colour terminal.\n"
    "\n"
    "  --seed N            seed the random generator with N (a whole number 0 and up),\n"
    "                      so the same keys replay the same session\n"
    "  --color=WHEN        colour the output: auto (default), always or never\n"
    "  --list-deck FILE    check a deck file and print its deck listing, then exit\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the players decline another game; 1 when the game is quit or ends\n"
    "early (quit key, listing pause, stack overflow, end of input, or a negative answer to\n"
    "\"Attack to block Creature No#\", the choice of an attacker's first blocker); 2 for a\n"
    "wrong option or a refused deck file.\n";

constexpr int kProblemCapacity = 512;  // one line about a wrong option; longer ones are cut

[[noreturn]] void UsageError(const char* problem, const char* what) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: ");
  Put(line, problem);
  Put(line, what);
  Put(line, "\n");
  Say(STDERR_FILENO, text);
  Say(STDERR_FILENO, kUsage);
  exit(2);
}

bool ParseSeed(const char* text, uint64_t* seed) {
  if (text == nullptr || *text == '\0') return false;
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(*c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *seed = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ColourMode colour = COLOUR_AUTO;
  uint64_t seed = 0;
  bool seeded = false;
  const char* listDeck = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0) {
      Say(STDOUT_FILENO, kHelp);
      return 0;
    } else if (strcmp(arg, "--version") == 0) {
      Say(STDOUT_FILENO, "vellumar " VELLUMAR_VERSION "\n");
      return 0;
    } else if (strcmp(arg, "--seed") == 0 || strncmp(arg, "--seed=", 7) == 0) {
      const char* value = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!ParseSeed(value, &seed))
        UsageError("--seed needs a whole number, not: ", value ? value : "");
      seeded = true;
    } else if (strncmp(arg, "--color=", 8) == 0) {
      const char* when = arg + 8;
      if (strcmp(when, "auto") == 0)
        colour = COLOUR_AUTO;
      else if (strcmp(when, "always") == 0)
        colour = COLOUR_ALWAYS;
      else if (strcmp(when, "never") == 0)
        colour = COLOUR_NEVER;
      else
        UsageError("--color takes auto, always or never, not: ", when);
    } else if (strcmp(arg, "--list-deck") == 0 || strncmp(arg, "--list-deck=", 12) == 0) {
      listDeck = arg[11] == '=' ? arg + 12 : (i + 1 < argc ? argv[++i] : nullptr);
      if (listDeck == nullptr) UsageError("--list-deck needs a file name", "");
    } else {
      UsageError("unknown option: ", arg);
    }
  }

  ConStartTerminal(colour);
  if (listDeck != nullptr) Shutdown(ListDeckFile(listDeck));
  // The one seeding of a run: from the clock, or the value --seed fixes.
  SeedRandom(seeded ? seed : ClockSeed());
  RunSession();
}
