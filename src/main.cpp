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
#include "solo/solo.h"

namespace {

// Standard output and error are for the options only; a failed write has no one to tell.
void Say(int fd, const char* text) {
  WriteAll(fd, text, strlen(text));
}

constexpr const char* kUsage =
    "Usage: vellumar [--seed N] [--color=auto|always|never] [--list-deck FILE]\n"
    "                [--computer=0|1|both] [--think=N]\n"
    "       vellumar --self-play=N [--seed N] [--players=A,B] [--think=N]\n";

constexpr const char* kHelp =
    "Usage: vellumar [OPTION]...\n"
    "A two-player hot-seat duel of randomly invented cards, for the colour terminal.\n"
    "\n"
    "  --seed N            seed the random generator with N (a whole number 0 and up),\n"
    "                      so the same keys replay the same session\n"
    "  --color=WHEN        colour the output: auto (default), always or never\n"
    "  --list-deck FILE    check a deck file and print its deck listing, then exit\n"
    "  --computer=WHO      the computer plays player 0, player 1, or both (to watch)\n"
    "  --think=N           continuations the computer plays out per decision\n"
    "                      (default 64); its choices depend only on the seed\n"
    "  --self-play=N       play N games without a screen and print a table of wins,\n"
    "                      turns, decisions, thinking time and games per second\n"
    "  --players=A,B       the two sides of --self-play, each computer, greedy or\n"
    "                      random (default computer,greedy); they alternate who starts.\n"
    "                      Without --self-play: players 0 and 1 of a game to watch\n"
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

// The option's value, written as --name=value or as the next argument; null when missing.
const char* OptionValue(int argc, char** argv, int* i, size_t nameLength) {
  const char* arg = argv[*i];
  if (arg[nameLength] == '=') return arg + nameLength + 1;
  return *i + 1 < argc ? argv[++*i] : nullptr;
}

bool IsOption(const char* arg, const char* name) {
  size_t length = strlen(name);
  return strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

// A whole number from 1 up to limit.
bool ParseCount(const char* text, long limit, long* count) {
  uint64_t value = 0;
  if (!ParseSeed(text, &value) || value < 1 || value > static_cast<uint64_t>(limit)) return false;
  *count = static_cast<long>(value);
  return true;
}

// "A,B" with A and B from computer, greedy, random.
bool ParsePlayers(const char* text, PlayerKind kinds[2]) {
  constexpr long kNameCapacity = 16;
  if (text == nullptr) return false;
  const char* comma = strchr(text, ',');
  if (comma == nullptr || comma - text >= kNameCapacity) return false;
  char first[kNameCapacity];
  memcpy(first, text, static_cast<size_t>(comma - text));
  first[comma - text] = '\0';
  return ParsePlayerKind(first, &kinds[0]) && ParsePlayerKind(comma + 1, &kinds[1]);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr long kMostGames = 100000000;
  constexpr long kMostThink = 100000;
  ColourMode colour = COLOUR_AUTO;
  uint64_t seed = 0;
  bool seeded = false;
  const char* listDeck = nullptr;
  PlayerKind kinds[2] = {KIND_HUMAN, KIND_HUMAN};
  bool watching = false;
  long think = kDefaultThink;
  long selfPlayGames = 0;
  PlayerKind selfPlayers[2] = {KIND_COMPUTER, KIND_GREEDY};
  bool seatsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0) {
      Say(STDOUT_FILENO, kHelp);
      return 0;
    } else if (strcmp(arg, "--version") == 0) {
      Say(STDOUT_FILENO, "vellumar " VELLUMAR_VERSION "\n");
      return 0;
    } else if (IsOption(arg, "--seed")) {
      const char* value = OptionValue(argc, argv, &i, 6);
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
    } else if (IsOption(arg, "--list-deck")) {
      listDeck = OptionValue(argc, argv, &i, 11);
      if (listDeck == nullptr) UsageError("--list-deck needs a file name", "");
    } else if (IsOption(arg, "--computer")) {
      const char* who = OptionValue(argc, argv, &i, 10);
      if (who != nullptr && strcmp(who, "0") == 0) {
        kinds[0] = KIND_COMPUTER;
      } else if (who != nullptr && strcmp(who, "1") == 0) {
        kinds[1] = KIND_COMPUTER;
      } else if (who != nullptr && strcmp(who, "both") == 0) {
        kinds[0] = kinds[1] = KIND_COMPUTER;
        watching = true;
      } else {
        UsageError("--computer takes 0, 1 or both, not: ", who ? who : "");
      }
    } else if (IsOption(arg, "--think")) {
      const char* value = OptionValue(argc, argv, &i, 7);
      if (!ParseCount(value, kMostThink, &think))
        UsageError("--think needs a whole number of continuations from 1, not: ", value ? value : "");
    } else if (IsOption(arg, "--self-play")) {
      const char* value = OptionValue(argc, argv, &i, 11);
      if (!ParseCount(value, kMostGames, &selfPlayGames))
        UsageError("--self-play needs a number of games from 1, not: ", value ? value : "");
    } else if (IsOption(arg, "--players")) {
      const char* value = OptionValue(argc, argv, &i, 9);
      if (!ParsePlayers(value, selfPlayers))
        UsageError("--players takes two of computer, greedy, random as A,B, not: ",
                   value ? value : "");
      seatsGiven = true;
    } else {
      UsageError("unknown option: ", arg);
    }
  }

  ConStartTerminal(colour);
  if (listDeck != nullptr) Shutdown(ListDeckFile(listDeck));
  // The one seeding of a run: from the clock, or the value --seed fixes.
  if (!seeded) seed = ClockSeed();
  if (selfPlayGames > 0) {
    SelfPlayTable table =
        RunSelfPlay(selfPlayGames, selfPlayers[0], selfPlayers[1], seed, static_cast<int>(think));
    WriteSelfPlayTable(table);
    Shutdown(0);
  }
  SeedRandom(seed);
  // --players without --self-play seats A and B as players 0 and 1 of a game to watch.
  if (seatsGiven) {
    kinds[0] = selfPlayers[0];
    kinds[1] = selfPlayers[1];
    watching = true;
  }
  StartSolo(kinds[0], kinds[1], watching, static_cast<int>(think), seed);
  RunSession();
}
