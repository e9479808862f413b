// Vellumar: a two-player hot-seat duel of invented cards, for the colour text terminal.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/outside_text.h"
#include "game/game_loop.h"
#include "core/random.h"
#include "core/session_record.h"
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
    "                [--record FILE] [--replay FILE] [--computer=0|1|both] [--think=N]\n"
    "       vellumar --self-play=N [--seed N] [--players=A,B] [--think=N]\n";

constexpr const char* kHelp =
    "Usage: vellumar [OPTION]...\n"
    "A two-player hot-seat duel of randomly invented cards, for the colour terminal.\n"
    "\n"
    "  --seed N            seed the random generator with N (a whole number 0 and up),\n"
    "                      so the same keys replay the same session\n"
    "  --color=WHEN        colour the output: auto (default), always or never\n"
    "  --list-deck FILE    check a deck file and print its deck listing, then exit\n"
    "  --record FILE       write the session into the replay file FILE as it is played:\n"
    "                      the seed, the options that change the game, every key and line\n"
    "  --replay FILE       play the session recorded in FILE again, with its seed, options\n"
    "                      and input, and stop where the recording ends\n"
    "  --computer=WHO      the computer plays player 0, player 1, or both (to watch)\n"
    "  --think=N           continuations the computer plays out per decision\n"
    "                      (default 128); its choices depend only on the seed\n"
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
    "wrong option or a refused deck file (or replay file).\n";

constexpr int kProblemCapacity = 512;  // one line about a wrong option; longer ones are cut

[[noreturn]] void UsageError(const char* problem, const char* what) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: ");
  Put(line, problem);
  PutOutsideText(line, what);
  Put(line, "\n");
  Say(STDERR_FILENO, text);
  Say(STDERR_FILENO, kUsage);
  exit(2);
}

[[noreturn]] void RefuseReplay(const char* path, const char* problem, const char* what) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: replay file ");
  PutOutsideText(line, path);
  Put(line, " refused: ");
  Put(line, problem);
  PutOutsideText(line, what);
  Put(line, "\n");
  Say(STDERR_FILENO, text);
  exit(2);
}

constexpr long kMostGames = 100000000;
constexpr long kMostThink = 100000;

// What the options that change the game set. They are the ones a session record keeps.
struct GameSettings {
  ColourMode colour = COLOUR_AUTO;
  PlayerKind kinds[2] = {KIND_HUMAN, KIND_HUMAN};  // who answers each player's questions
  bool watching = false;                           // nobody plays: the pauses pass on their own
  long think = kDefaultThink;
  PlayerKind sides[2] = {KIND_COMPUTER, KIND_GREEDY};  // --players: self-play's two sides
  bool sidesGiven = false;
};

// The replay file the option words come from, for the line that refuses a wrong one; null
// while they come from the command line.
const char* optionSource;

[[noreturn]] void BadOption(const char* problem, const char* what) {
  if (optionSource != nullptr) RefuseReplay(optionSource, problem, what);
  UsageError(problem, what);
}

bool ParseSeed(const char* text, uint64_t* seed);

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

// The value of option name at words[i], given as "name=VALUE" or "name VALUE": *taken says
// how many words that was. Null when words[i] is not that option; "" when its value is missing.
const char* ValueOf(const char* name, const char* const* words, int count, int i, int* taken) {
  const char* arg = words[i];
  size_t length = strlen(name);
  if (strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') {
    *taken = 1;
    return arg + length + 1;
  }
  if (arg[length] != '\0') return nullptr;
  *taken = i + 1 < count ? 2 : 1;
  return i + 1 < count ? words[i + 1] : "";
}

// Applies the option that changes the game at words[i] and returns the words it took (its
// value too, when that is a word of its own); 0 when words[i] is no such option.
int GameOption(const char* const* words, int count, int i, GameSettings* settings) {
  const char* arg = words[i];
  int taken = 0;
  if (const char* who = ValueOf("--computer", words, count, i, &taken)) {
    if (strcmp(who, "0") == 0) {
      settings->kinds[0] = KIND_COMPUTER;
    } else if (strcmp(who, "1") == 0) {
      settings->kinds[1] = KIND_COMPUTER;
    } else if (strcmp(who, "both") == 0) {
      settings->kinds[0] = settings->kinds[1] = KIND_COMPUTER;
      settings->watching = true;
    } else {
      BadOption("--computer takes 0, 1 or both, not: ", who);
    }
    return taken;
  }
  if (const char* value = ValueOf("--think", words, count, i, &taken)) {
    if (!ParseCount(value, kMostThink, &settings->think))
      BadOption("--think needs a whole number of continuations from 1, not: ", value);
    return taken;
  }
  if (const char* value = ValueOf("--players", words, count, i, &taken)) {
    if (!ParsePlayers(value, settings->sides))
      BadOption("--players takes two of computer, greedy, random as A,B, not: ", value);
    settings->sidesGiven = true;
    return taken;
  }
  if (strncmp(arg, "--color=", 8) == 0) {
    const char* when = arg + 8;
    if (strcmp(when, "auto") == 0)
      settings->colour = COLOUR_AUTO;
    else if (strcmp(when, "always") == 0)
      settings->colour = COLOUR_ALWAYS;
    else if (strcmp(when, "never") == 0)
      settings->colour = COLOUR_NEVER;
    else
      BadOption("--color takes auto, always or never, not: ", when);
    return 1;
  }
  return 0;
}

// The value of the option name at argv[*i], given as "name=VALUE" or "name VALUE"; null when
// argv[*i] is not that option. A missing value is a usage error.
const char* FileOption(const char* name, int argc, char** argv, int* i) {
  const char* arg = argv[*i];
  size_t length = strlen(name);
  if (strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  if (arg[length] != '\0') return nullptr;
  if (*i + 1 >= argc) UsageError(name, " needs a file name");
  return argv[++*i];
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
  GameSettings settings;
  uint64_t seed = 0;
  bool seeded = false;
  const char* listDeck = nullptr;
  const char* recordPath = nullptr;
  const char* replayPath = nullptr;
  const char* gameWords[kReplayMaxOptions];  // the game options as given, for the record
  int gameWordCount = 0;
  long selfPlayGames = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* file = nullptr;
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
    } else if ((file = FileOption("--list-deck", argc, argv, &i)) != nullptr) {
      listDeck = file;
    } else if ((file = FileOption("--record", argc, argv, &i)) != nullptr) {
      recordPath = file;
    } else if ((file = FileOption("--replay", argc, argv, &i)) != nullptr) {
      replayPath = file;
    } else if (strcmp(arg, "--self-play") == 0 || strncmp(arg, "--self-play=", 12) == 0) {
      const char* value = arg[11] == '=' ? arg + 12 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!ParseCount(value, kMostGames, &selfPlayGames))
        UsageError("--self-play needs a number of games from 1, not: ", value ? value : "");
    } else {
      int taken = GameOption(argv, argc, i, &settings);
      if (taken == 0) UsageError("unknown option: ", arg);
      if (gameWordCount + taken > kReplayMaxOptions) UsageError("too many options: ", arg);
      for (int k = 0; k < taken; ++k) gameWords[gameWordCount++] = argv[i + k];
      i += taken - 1;
    }
  }

  // A replay brings its own seed and game options, so that it plays exactly as recorded.
  Replay replay{};
  if (replayPath != nullptr) {
    if (seeded || gameWordCount > 0 || listDeck != nullptr)
      UsageError("--replay takes the seed and the game options from its file", "");
    char problem[kReplayProblemCapacity];
    if (!LoadReplay(replayPath, &replay, problem)) RefuseReplay(replayPath, problem, "");
    optionSource = replayPath;
    for (int i = 0; i < replay.optionCount;) {
      int taken = GameOption(replay.options, replay.optionCount, i, &settings);
      if (taken == 0) BadOption("an option this game does not know: ", replay.options[i]);
      for (int k = 0; k < taken; ++k) gameWords[gameWordCount++] = replay.options[i + k];
      i += taken;
    }
    seed = replay.seed;
    seeded = true;
  }

  if (selfPlayGames > 0 && (replayPath != nullptr || recordPath != nullptr))
    UsageError("--self-play plays without a screen: it neither records nor replays", "");

  ConStartTerminal(settings.colour);
  if (listDeck != nullptr) Shutdown(ListDeckFile(listDeck));
  // The one seeding of a run: from the clock, or the value --seed or the replay fixes.
  if (!seeded) seed = ClockSeed();
  if (selfPlayGames > 0) {
    SelfPlayTable table = RunSelfPlay(selfPlayGames, settings.sides[0], settings.sides[1], seed,
                                      static_cast<int>(settings.think));
    WriteSelfPlayTable(table);
    Shutdown(0);
  }
  if (recordPath != nullptr && !RecordStart(recordPath, seed, gameWords, gameWordCount)) {
    char text[kProblemCapacity];
    BoundedText line = StartText(text, kProblemCapacity);
    Put(line, "vellumar: cannot write the session record ");
    PutOutsideText(line, recordPath);
    Put(line, ": ");
    Put(line, strerror(errno));
    Put(line, "\n");
    Say(STDERR_FILENO, text);
    Shutdown(2);
  }
  if (replayPath != nullptr) ConReplayInput(replay.input, replay.inputLength);
  if (replayPath != nullptr) PlayFilesFromReplay(&replay);
  SeedRandom(seed);
  // --players without --self-play seats A and B as players 0 and 1 of a game to watch.
  if (settings.sidesGiven) {
    settings.kinds[0] = settings.sides[0];
    settings.kinds[1] = settings.sides[1];
    settings.watching = true;
  }
  StartSolo(settings.kinds[0], settings.kinds[1], settings.watching,
            static_cast<int>(settings.think), seed);
  // A replay holds the computer's answers as it gave them: they are played back, not thought
  // again.
  if (replayPath != nullptr) SoloReplaysAnswers();
  RunSession();
}
