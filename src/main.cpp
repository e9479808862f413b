// Vellumar: a two-player hot-seat duel of invented cards, for the colour text terminal.
//
// main parses the options, starts the console and runs what they ask for: a game, a replay, a
// deck check or headless games. Options are parsed by getopt_long, so they take the forms users
// know: --seed N or --seed=N, unambiguous abbreviations, -- to end them, -h and -V.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/decimal.h"
#include "core/game_state.h"
#include "core/outside_text.h"
#include "core/random.h"
#include "core/seats.h"
#include "core/session_record.h"
#include "core/write_all.h"
#include "deck/deck.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "net/host.h"
#include "net/joiner.h"
#include "record/kept_games.h"
#include "solo/auto_pass.h"
#include "solo/computer_deck.h"
#include "solo/options.h"
#include "solo/search.h"
#include "solo/solo.h"

namespace {

// Standard output and error are for the options only; a failed write has no one to tell.
void Say(int fd, const char* text) {
  WriteAll(fd, text, strlen(text));
}

constexpr const char* kUsage =
    "Usage: vellumar [--seed N] [--color=auto|always|never] [--list-deck FILE]\n"
    "                [--record FILE | --no-record] [--replay FILE] [--resume[=FILE]]\n"
    "                [--games] [--computer=0|1|both] [--think=N[,N]]\n"
    "                [--level=LEVEL[,LEVEL]] [--jobs=N] [--computer-deck=FILE]\n"
    "                [--auto-pass=no|yes] [--delay=MS] [--board=no|yes]\n"
    "                [--host[=ADDRESS]]\n"
    "       vellumar --join=ADDRESS [--color=WHEN]\n"
    "       vellumar --watch=ADDRESS [--color=WHEN]\n"
    "       vellumar --self-play=N [--seed N] [--players=A,B] [--think=N[,N]] [--paired]\n";

constexpr const char* kHelp =
    "Usage: vellumar [OPTION]...\n"
    "A two-player duel of randomly invented cards, for the colour terminal: two people\n"
    "at one keyboard (hot-seat), a person against the computer (--computer, at three\n"
    "levels), the computer against itself to watch, or two people at two terminals\n"
    "(--host and --join, on this machine or across a network), each hand private,\n"
    "watched from other terminals (--watch).\n"
    "\n"
    "  --seed N            seed the random generator with N (a whole number from 0 to\n"
    "                      18446744073709551615), so the same keys replay the same session\n"
    "  --color=WHEN        colour the output: auto (default), always or never\n"
    "  --list-deck FILE    check a deck file and print its deck listing, then exit\n"
    "  --record FILE       write the session into the replay file FILE as it is played\n"
    "                      (the seed, the options that change the game, every key and\n"
    "                      line) instead of keeping it in the games folder,\n"
    "                      $XDG_STATE_HOME/vellumar/games (~/.local/state/vellumar/games),\n"
    "                      which keeps the newest 100 sessions\n"
    "  --no-record         keep no record of the session\n"
    "  --replay FILE       play the session recorded in FILE again, with its seed, options\n"
    "                      and input, and stop where the recording ends\n"
    "  --resume[=FILE]     take up again the game recorded in FILE (default: the newest\n"
    "                      unfinished one kept): it is played silently to its last\n"
    "                      answer, then goes on, recorded into the same file\n"
    "  --games             list the kept sessions, newest first, and your games won and\n"
    "                      lost against the computer at each level\n"
    "  --computer=WHO      the computer plays player 0, player 1, or both (to watch)\n"
    "  --think=N           continuations the computer plays out per decision, from 1 to\n"
    "                      100000 (default 256); its choices depend only on the seed.\n"
    "                      --think=A,B: A for player 0 (or side A), B for player 1\n"
    "  --level=LEVEL       the computer's strength: easy (think 4, cautious), normal\n"
    "                      (256) or hard (2048, reads your hand from your play);\n"
    "                      --level=A,B: A for player 0 (or side A), B for player 1;\n"
    "                      a --think after it changes only the count\n"
    "  --computer-deck=FILE  the computer plays the deck file FILE (default: a deck of\n"
    "                      25 or 60 cards in one to three colours, drawn anew each game)\n"
    "  --jobs=N            thinking copies the computer uses, from 1 to 16 (default: the\n"
    "                      processors it may run on, at most 16); its choices stay the same\n"
    "  --auto-pass=WHEN    pass a person's menu by itself when nothing can be done:\n"
    "                      no or yes (default: yes against the computer, no otherwise)\n"
    "  --delay=MS          pause MS milliseconds, from 0 to 60000, after each watched\n"
    "                      turn (default 1500; no pause when the output is no terminal)\n"
    "  --board=WHEN        before a person's menu, the board at a glance: life, the\n"
    "                      zones' counts, what is in play, the combat and the stack;\n"
    "                      no or yes (default: yes against the computer and on two\n"
    "                      screens, no in the hot-seat)\n"
    "  --host[=ADDRESS]    host a game on two screens: player 0 plays here, player 1 joins\n"
    "                      from another terminal at ADDRESS with the join code shown\n"
    "                      here, up to 8 watchers with the watch code. ADDRESS is a Unix\n"
    "                      socket's path (default: a fresh one in a folder only you may\n"
    "                      enter) or HOST:PORT on TCP (:PORT is this machine alone;\n"
    "                      0.0.0.0:PORT every network it is on)\n"
    "  --join=ADDRESS      take player 1's seat of the game hosted at ADDRESS; the join\n"
    "                      code is asked for (or taken from VELLUMAR_JOIN_CODE)\n"
    "  --watch=ADDRESS     watch the game hosted at ADDRESS, no hand shown; the watch\n"
    "                      code is asked for (or taken from VELLUMAR_WATCH_CODE)\n"
    "  --self-play=N       play N games, from 1 to 100000000, without a screen and print\n"
    "                      a table of wins, turns, decisions, thinking time and games\n"
    "                      per second\n"
    "  --players=A,B       the two sides of --self-play, each computer, greedy or\n"
    "                      random (default computer,greedy); they alternate who starts.\n"
    "                      Without --self-play: players 0 and 1 of a game to watch\n"
    "  --paired            with --self-play: games 2k and 2k+1 play the same deal with\n"
    "                      the seats swapped\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "An option's value is given as --option=VALUE or --option VALUE; a long option may be\n"
    "shortened to any beginning no other option shares.\n"
    "\n"
    "Exit status: 0 when the players decline another game; 1 when the game is quit or ends\n"
    "early (quit key, listing pause, stack overflow, end of input, a negative answer to\n"
    "\"Attack to block Creature No#\", the choice of an attacker's first blocker, or a\n"
    "session record that can no longer be written), and when --help or --version cannot\n"
    "be written; 2 for a wrong option, a refused deck file or replay file, a record that\n"
    "cannot be started, or a game that cannot be hosted.\n";

constexpr int kProblemCapacity = 512;  // one line about a wrong option; longer ones are cut

[[noreturn]] void UsageError(const char* problem, const char* what) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: ");
  Put(line, problem);
  PutQuotedWord(line, what);
  PutLineEnd(line);
  Say(STDERR_FILENO, text);
  Say(STDERR_FILENO, kUsage);
  exit(2);
}

// A combination of options that makes no sense: one line, status 2.
[[noreturn]] void RefuseAlone(const char* problem) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: ");
  Put(line, problem);
  PutLineEnd(line);
  Say(STDERR_FILENO, text);
  exit(2);
}

[[noreturn]] void RefuseReplay(const char* path, const char* problem, const char* what) {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: replay file ");
  PutQuotedWord(line, path);
  Put(line, " refused: ");
  Put(line, problem);
  PutQuotedWord(line, what);
  PutLineEnd(line);
  Say(STDERR_FILENO, text);
  exit(2);
}

// The replay file the option words come from, for the line that refuses a wrong one; null
// while they come from the command line.
const char* optionSource;

[[noreturn]] void BadOption(const char* problem, const char* what) {
  if (optionSource != nullptr) RefuseReplay(optionSource, problem, what);
  UsageError(problem, what);
}

// ---- The options ---------------------------------------------------------------------------
// An option is a row of kOptions and a case of ApplyOption. The options that change the game
// are kept by a session record and come back from it at --replay.

enum OptionCode : int {
  OPT_HELP = 'h',
  OPT_VERSION = 'V',
  OPT_SEED = 256,  // the options without a short form take codes above every byte
  OPT_COLOR,
  OPT_LIST_DECK,
  OPT_RECORD,
  OPT_REPLAY,
  OPT_COMPUTER,
  OPT_THINK,
  OPT_SELF_PLAY,
  OPT_PLAYERS,
  OPT_AUTO_PASS,
  OPT_LEVEL,
  OPT_JOBS,
  OPT_PAIRED,
  OPT_DELAY,
  OPT_HOST,
  OPT_JOIN,
  OPT_WATCH,
  OPT_BOARD,
  OPT_COMPUTER_DECK,
  OPT_NO_RECORD,
  OPT_RESUME,
  OPT_GAMES,
};

struct OptionRow {
  const char* name;  // the long name, without its "--"
  int value;         // no_argument, required_argument or optional_argument
  int code;
  bool changesGame;  // kept in a session record, and the only kind a replay file may hold
};

constexpr OptionRow kOptions[] = {
    {"seed", required_argument, OPT_SEED, false},
    {"color", required_argument, OPT_COLOR, true},
    {"list-deck", required_argument, OPT_LIST_DECK, false},
    {"record", required_argument, OPT_RECORD, false},
    {"replay", required_argument, OPT_REPLAY, false},
    {"computer", required_argument, OPT_COMPUTER, true},
    {"think", required_argument, OPT_THINK, true},
    {"self-play", required_argument, OPT_SELF_PLAY, false},
    {"players", required_argument, OPT_PLAYERS, true},
    {"auto-pass", required_argument, OPT_AUTO_PASS, true},
    {"level", required_argument, OPT_LEVEL, true},
    {"jobs", required_argument, OPT_JOBS, false},  // the same choices whatever the count
    {"paired", no_argument, OPT_PAIRED, false},
    {"delay", required_argument, OPT_DELAY, true},
    // A record of a game on two screens keeps "--host" alone: its replay plays both at one.
    {"host", optional_argument, OPT_HOST, true},
    {"join", required_argument, OPT_JOIN, false},
    {"watch", required_argument, OPT_WATCH, false},
    {"board", required_argument, OPT_BOARD, true},
    // Kept for a resumed game; a replay plays the load back from its record, not the file.
    {"computer-deck", required_argument, OPT_COMPUTER_DECK, true},
    {"no-record", no_argument, OPT_NO_RECORD, false},
    {"resume", optional_argument, OPT_RESUME, false},
    {"games", no_argument, OPT_GAMES, false},
    {"help", no_argument, OPT_HELP, false},
    {"version", no_argument, OPT_VERSION, false},
};
constexpr int kOptionCount = static_cast<int>(sizeof kOptions / sizeof kOptions[0]);

// Parsing stops at the first word that is no option (there are no operands to gather), and
// getopt_long writes no message of its own: the messages below name the option's value too.
constexpr const char* kShortOptions = "+:hV";

const OptionRow* RowOf(int code) {
  for (const OptionRow& row : kOptions) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

constexpr long kMostGames = 100000000;

// What the options that change the game set.
struct GameSettings {
  ColourMode colour = COLOUR_AUTO;
  PlayerKind kinds[2] = {KIND_HUMAN, KIND_HUMAN};  // who answers each player's questions
  bool watching = false;                           // nobody plays: the pauses pass on their own
  ComputerLevel levels[2] = {kNormalLevel, kNormalLevel};  // players 0 and 1, or sides A and B
  PlayerKind sides[2] = {KIND_COMPUTER, KIND_GREEDY};      // --players: self-play's two sides
  bool sidesGiven = false;
  AutoPassMode autoPass = AUTO_PASS_DEFAULT;
  int delay = kDefaultWatchPause;
  BoardMode board = BOARD_DEFAULT;
};

// Everything the options ask for.
struct RunOptions {
  GameSettings game;
  uint64_t seed = 0;
  bool seeded = false;
  const char* listDeck = nullptr;
  const char* recordPath = nullptr;
  const char* replayPath = nullptr;
  bool noRecord = false;                // --no-record: nothing is kept
  bool resume = false;                  // --resume: a game taken up again
  const char* resumePath = nullptr;     // its record; null for the newest unfinished one
  char resumeFound[kKeptPathCapacity];  // the newest unfinished record, when none was named
  bool games = false;                   // --games
  long selfPlayGames = 0;
  const char* computerDeck = nullptr;  // --computer-deck
  bool host = false;                   // --host: a game on two screens, hosted here
  const char* hostAddress = nullptr;   // its socket, null for a fresh one
  const char* joinAddress = nullptr;   // --join
  const char* watchAddress = nullptr;  // --watch
  bool gameOption = false;             // an option of the game itself was given
  bool twoScreenReplay = false;        // the replay is of a game on two screens
  bool paired = false;  // --self-play's games 2k and 2k+1 play one deal, seats swapped
  // The game options as the record keeps them: one word "--name=VALUE" each, in the order
  // given, whatever form they were typed in (so that no later option sharing a beginning can
  // make an old record ambiguous).
  char words[kReplayMaxOptions][kReplayOptionCapacity + 1];
  const char* wordList[kReplayMaxOptions];
  int wordCount = 0;
};

// A whole number from 1 up to limit.
bool ParseCount(const char* text, long limit, long* count) {
  uint64_t value = 0;
  if (!ParseUnsigned(text, &value) || value < 1 || value > static_cast<uint64_t>(limit))
    return false;
  *count = static_cast<long>(value);
  return true;
}

// "A,B" with A and B from computer, greedy, random.
bool ParsePlayers(const char* text, PlayerKind kinds[2]) {
  constexpr long kNameCapacity = 16;
  const char* comma = strchr(text, ',');
  if (comma == nullptr || comma - text >= kNameCapacity) return false;
  char first[kNameCapacity];
  memcpy(first, text, static_cast<size_t>(comma - text));
  first[comma - text] = '\0';
  return ParsePlayerKind(first, &kinds[0]) && ParsePlayerKind(comma + 1, &kinds[1]);
}

const char* FileValue(const char* option, const char* value) {
  if (*value == '\0') BadOption(option, " needs a file name");
  return value;
}

// Writes text on standard output and ends: status 0, or 1 with a line on standard error when
// it could not be written (a full disk, a closed pipe).
[[noreturn]] void SayOrFail(const char* text) {
  if (WriteAll(STDOUT_FILENO, text, strlen(text))) exit(0);
  char problem[kProblemCapacity];
  BoundedText line = StartText(problem, kProblemCapacity);
  Put(line, "vellumar: write error: ");
  Put(line, strerror(errno));
  PutLineEnd(line);
  Say(STDERR_FILENO, problem);
  exit(1);
}

[[noreturn]] void SayVersion() {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar ");
  Put(line, kVersionTag);  // the version the quit screen names
  Put(line, "\n");
  SayOrFail(text);
}

// Applies option code with its value ("" for an option that takes none, or whose value is
// missing).
void ApplyOption(int code, const char* value, RunOptions* run) {
  GameSettings& game = run->game;
  switch (code) {
    case OPT_HELP:
      SayOrFail(kHelp);
    case OPT_VERSION:
      SayVersion();
    case OPT_SEED:
      if (!ParseUnsigned(value, &run->seed))
        BadOption("--seed needs a whole number from 0 to 18446744073709551615, not: ", value);
      run->seeded = true;
      return;
    case OPT_COLOR:
      if (strcmp(value, "auto") == 0)
        game.colour = COLOUR_AUTO;
      else if (strcmp(value, "always") == 0)
        game.colour = COLOUR_ALWAYS;
      else if (strcmp(value, "never") == 0)
        game.colour = COLOUR_NEVER;
      else
        BadOption("--color takes auto, always or never, not: ", value);
      return;
    case OPT_LIST_DECK:
      run->listDeck = FileValue("--list-deck", value);
      return;
    case OPT_RECORD:
      run->recordPath = FileValue("--record", value);
      return;
    case OPT_REPLAY:
      run->replayPath = FileValue("--replay", value);
      return;
    case OPT_COMPUTER:
      if (strcmp(value, "0") == 0) {
        game.kinds[0] = KIND_COMPUTER;
      } else if (strcmp(value, "1") == 0) {
        game.kinds[1] = KIND_COMPUTER;
      } else if (strcmp(value, "both") == 0) {
        game.kinds[0] = game.kinds[1] = KIND_COMPUTER;
        game.watching = true;
      } else {
        BadOption("--computer takes 0, 1 or both, not: ", value);
      }
      return;
    case OPT_THINK: {
      // The continuations of the levels named so far (normal when none is), nothing else.
      int think[2] = {0, 0};
      if (!ParseThinkOption(value, think)) BadOption(kThinkError, value);
      game.levels[0].think = think[0];
      game.levels[1].think = think[1];
      return;
    }
    case OPT_SELF_PLAY:
      if (!ParseCount(value, kMostGames, &run->selfPlayGames))
        BadOption("--self-play needs a number of games from 1 to 100000000, not: ", value);
      return;
    case OPT_PLAYERS:
      if (!ParsePlayers(value, game.sides))
        BadOption("--players takes two of computer, greedy, random as A,B, not: ", value);
      game.sidesGiven = true;
      return;
    case OPT_LEVEL:
      if (!ParseLevelOption(value, game.levels)) BadOption(kLevelError, value);
      return;
    case OPT_JOBS: {
      int jobs = 0;
      if (!ParseJobsOption(value, &jobs)) BadOption(kJobsError, value);
      SetThinkingJobs(jobs);
      return;
    }
    case OPT_PAIRED:
      run->paired = true;
      return;
    case OPT_AUTO_PASS:
      if (!ParseAutoPass(value, &game.autoPass)) BadOption(kAutoPassProblem, value);
      return;
    case OPT_DELAY:
      if (!ParseDelay(value, &game.delay)) BadOption(kDelayProblem, value);
      return;
    case OPT_HOST:
      if (optionSource != nullptr) {
        run->twoScreenReplay = true;
        return;
      }
      run->host = true;
      if (*value != '\0') run->hostAddress = value;
      return;
    case OPT_JOIN:
      run->joinAddress = FileValue("--join", value);
      return;
    case OPT_COMPUTER_DECK:
      run->computerDeck = FileValue("--computer-deck", value);
      // The record keeps the option as one word "--computer-deck=NAME".
      if (strlen(value) > kReplayOptionCapacity - sizeof "--computer-deck=" + 1)
        BadOption("--computer-deck takes a file name of at most 239 bytes, not: ", value);
      return;
    case OPT_WATCH:
      run->watchAddress = FileValue("--watch", value);
      return;
    case OPT_BOARD:
      if (!ParseBoard(value, &game.board)) BadOption("--board takes no or yes, not: ", value);
      return;
    case OPT_NO_RECORD:
      run->noRecord = true;
      return;
    case OPT_RESUME:
      run->resume = true;
      run->resumePath = *value != '\0' ? value : nullptr;
      return;
    case OPT_GAMES:
      run->games = true;
      return;
    default:
      return;
  }
}

// Keeps the game option row with its value for the session record.
void KeepForRecord(const OptionRow& row, const char* value, RunOptions* run) {
  char word[kReplayOptionCapacity + 1];
  BoundedText text = StartText(word, kReplayOptionCapacity + 1);
  Put(text, "--");
  Put(text, row.name);
  if (row.value == required_argument) {
    Put(text, "=");
    Put(text, value);
  }
  if (run->wordCount == kReplayMaxOptions) BadOption("too many options: ", word);
  memcpy(run->words[run->wordCount], word, sizeof word);
  run->wordList[run->wordCount] = run->words[run->wordCount];
  ++run->wordCount;
}

// The message for a word getopt_long refused, in the words GNU programs use.
[[noreturn]] void RefuseWord(const char* word, int shortOption) {
  if (optionSource != nullptr) BadOption("an option this game does not know: ", word);
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  if (strncmp(word, "--", 2) != 0) {
    const char letter[2] = {static_cast<char>(shortOption), '\0'};
    Put(line, "invalid option -- '");
    PutQuotedWord(line, letter);
    Put(line, "'");
    UsageError(text, "");
  }
  const char* name = word + 2;
  const char* equals = strchr(name, '=');
  int length = static_cast<int>(equals != nullptr ? equals - name : strlen(name));
  const OptionRow* matches[kOptionCount];
  int matchCount = 0;
  for (const OptionRow& row : kOptions) {
    if (strncmp(row.name, name, static_cast<size_t>(length)) != 0) continue;
    if (row.name[length] == '\0') {  // the whole name: it alone is meant
      matches[0] = &row;
      matchCount = 1;
      break;
    }
    matches[matchCount++] = &row;
  }
  if (matchCount == 1) {  // known, but given a value it does not take
    Put(line, "option '--");
    Put(line, matches[0]->name);
    Put(line, "' doesn't allow an argument");
  } else if (matchCount > 1) {
    Put(line, "option '");
    PutQuotedWord(line, word);
    Put(line, "' is ambiguous; possibilities:");
    for (int i = 0; i < matchCount; ++i) {
      Put(line, " '--");
      Put(line, matches[i]->name);
      Put(line, "'");
    }
  } else {
    Put(line, "unrecognized option '");
    PutQuotedWord(line, word);
    Put(line, "'");
  }
  UsageError(text, "");
}

// Applies the options of words[1..count) (words[0] names the program). From a replay file
// (optionSource set), only the options that change the game are taken.
void ParseWords(int count, char** words, RunOptions* run) {
  struct option longOptions[kOptionCount + 1] = {};
  for (int i = 0; i < kOptionCount; ++i)
    longOptions[i] = {kOptions[i].name, kOptions[i].value, nullptr, kOptions[i].code};
  opterr = 0;
  optind = 0;  // a fresh scan of a new list of words
  for (;;) {
    int at = optind == 0 ? 1 : optind;  // the word getopt_long takes next
    int code = getopt_long(count, words, kShortOptions, longOptions, nullptr);
    if (code == -1) break;
    const char* word = words[at];
    if (code == '?') RefuseWord(word, optopt);
    bool missing = code == ':';
    if (missing) code = optopt;
    const OptionRow* row = RowOf(code);
    if (row == nullptr) RefuseWord(word, optopt);
    if (optionSource != nullptr && !row->changesGame)
      BadOption("an option this game does not know: ", word);
    const char* value = missing || optarg == nullptr ? "" : optarg;
    ApplyOption(code, value, run);
    if (row->changesGame) KeepForRecord(*row, value, run);
    if (code != OPT_COLOR && code != OPT_JOIN && code != OPT_WATCH) run->gameOption = true;
  }
  if (optind < count) {
    if (optionSource != nullptr) BadOption("an option this game does not know: ", words[optind]);
    char text[kProblemCapacity];
    BoundedText line = StartText(text, kProblemCapacity);
    Put(line, "extra operand '");
    PutQuotedWord(line, words[optind]);
    Put(line, "'");
    UsageError(text, "");
  }
}

// A replay brings its own seed and game options, so that it plays exactly as recorded.
void TakeReplay(RunOptions* run, Replay* replay) {
  if (run->seeded || run->wordCount > 0 || run->listDeck != nullptr)
    UsageError("--replay takes the seed and the game options from its file", "");
  char problem[kReplayProblemCapacity];
  if (!LoadReplay(run->replayPath, replay, problem)) RefuseReplay(run->replayPath, problem, "");
  optionSource = run->replayPath;
  char* words[kReplayMaxOptions + 1];
  words[0] = const_cast<char*>("vellumar");
  // getopt_long reorders no words here (it stops at the first that is no option).
  for (int i = 0; i < replay->optionCount; ++i)
    words[i + 1] = const_cast<char*>(replay->options[i]);
  ParseWords(replay->optionCount + 1, words, run);
  optionSource = nullptr;
  run->seed = replay->seed;
  run->seeded = true;
}

// One line on standard error about the record taken up again, status 2.
[[noreturn]] void RefuseResume(const char* path, const char* problem, const char* what = "") {
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: cannot take up ");
  PutQuotedWord(line, path);
  Put(line, ": ");
  Put(line, problem);
  PutQuotedWord(line, what);
  PutLineEnd(line);
  Say(STDERR_FILENO, text);
  exit(2);
}

// A game taken up again: its record is read up to its last recorded answer (the answer that
// ended it dropped), checked to be this game's, and brings its seed and game options.
void TakeResume(RunOptions* run, Replay* replay) {
  if (run->seeded || run->wordCount > 0 || run->listDeck != nullptr || run->replayPath != nullptr ||
      run->recordPath != nullptr || run->noRecord || run->selfPlayGames > 0 || run->host)
    RefuseAlone(
        "--resume takes the seed and the game options from its record, and writes on into it: "
        "it takes no other option but --jobs");
  const char* path = run->resumePath;
  if (path == nullptr) {
    if (!NewestUnfinishedGame(run->resumeFound)) {
      char folder[kKeptPathCapacity];
      char text[kProblemCapacity];
      BoundedText line = StartText(text, kProblemCapacity);
      Put(line, "vellumar: no unfinished game is kept");
      if (KeptGamesFolder(folder, false)) {
        Put(line, " in ");
        PutQuotedWord(line, folder);
      }
      PutLineEnd(line);
      Say(STDERR_FILENO, text);
      exit(2);
    }
    path = run->resumePath = run->resumeFound;
    char text[kProblemCapacity];
    BoundedText line = StartText(text, kProblemCapacity);
    Put(line, "vellumar: taking up ");
    PutQuotedWord(line, path);
    PutLineEnd(line);
    Say(STDERR_FILENO, text);
  }
  char problem[kReplayProblemCapacity];
  if (!LoadReplay(path, replay, problem)) RefuseResume(path, problem);
  if (replay->version < kReplayVersion)
    RefuseResume(path, "a record of an earlier format can be replayed, not taken up");
  if (strcmp(replay->gameTag, kVersionTag) != 0)
    RefuseResume(path, "it was made by another version of the game: ", replay->gameTag);
  uint64_t keep = replay->keep;
  if (!LoadReplay(path, replay, problem, keep)) RefuseResume(path, problem);
  optionSource = path;
  char* words[kReplayMaxOptions + 1];
  words[0] = const_cast<char*>("vellumar");
  for (int i = 0; i < replay->optionCount; ++i)
    words[i + 1] = const_cast<char*>(replay->options[i]);
  ParseWords(replay->optionCount + 1, words, run);
  optionSource = nullptr;
  if (run->twoScreenReplay)
    RefuseResume(path, "a game on two screens cannot be taken up again at one");
  run->seed = replay->seed;
  run->seeded = true;
}

void ParseOptions(int argc, char** argv, RunOptions* run, Replay* replay) {
  ParseWords(argc, argv, run);
  if (run->games) {
    if (argc > 2) RefuseAlone("--games takes no other option");
    return;
  }
  if (run->resume) {
    TakeResume(run, replay);
    return;
  }
  if (run->recordPath != nullptr && run->noRecord)
    UsageError("--record and --no-record ask for opposite things", "");
  if (run->replayPath != nullptr) TakeReplay(run, replay);
  if (run->paired && run->selfPlayGames == 0)
    UsageError("--paired pairs the games of --self-play", "");
  if (run->selfPlayGames > 0 && (run->replayPath != nullptr || run->recordPath != nullptr))
    UsageError("--self-play plays without a screen: it neither records nor replays", "");
  // The joined terminal plays the host's game: only its own screen's colours are its choice.
  if (run->joinAddress != nullptr && run->gameOption)
    RefuseAlone(
        "--join takes player 1's seat of a game hosted elsewhere: of the other "
        "options it takes only --color");
  if (run->watchAddress != nullptr && (run->gameOption || run->joinAddress != nullptr))
    RefuseAlone(
        "--watch watches a game hosted elsewhere: of the other options it takes only "
        "--color");
  bool computer =
      run->game.kinds[0] != KIND_HUMAN || run->game.kinds[1] != KIND_HUMAN || run->game.sidesGiven;
  if (run->host && (computer || run->replayPath != nullptr || run->selfPlayGames > 0 ||
                    run->listDeck != nullptr))
    RefuseAlone(
        "--host seats two people at two terminals: it takes no --computer, --players, "
        "--replay, --self-play or --list-deck");
  bool seated = run->game.kinds[0] == KIND_COMPUTER || run->game.kinds[1] == KIND_COMPUTER ||
                run->game.sidesGiven;
  if (run->computerDeck != nullptr && (!seated || run->selfPlayGames > 0))
    RefuseAlone(
        "--computer-deck is the deck of the computer in a game with --computer or --players");
}

[[noreturn]] void RunSelfPlayTable(const RunOptions& run) {
  const GameSettings& game = run.game;
  SelfPlayTable table = RunSelfPlayWith(SelfPlaySettings{run.selfPlayGames,
                                                         {game.sides[0], game.sides[1]},
                                                         {game.levels[0], game.levels[1]},
                                                         run.seed,
                                                         run.paired});
  WriteSelfPlayTable(table);
  Shutdown(0);
}

// A game taken up again writes on into its own record.
void ResumeRecord(const RunOptions& run, const Replay& replay) {
  int fd = open(run.resumePath, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) < replay.resumeOffset) {
    int reason = fd < 0 ? errno : EINVAL;
    if (fd >= 0) close(fd);
    RefuseResume(run.resumePath, "it cannot be written: ", strerror(reason));
  }
  RecordResume(fd, run.resumePath, replay, false);
}

void StartRecord(const RunOptions& run) {
  if (RecordStart(run.recordPath, run.seed, run.wordList, run.wordCount)) return;
  char text[kProblemCapacity];
  BoundedText line = StartText(text, kProblemCapacity);
  Put(line, "vellumar: cannot write the session record ");
  PutQuotedWord(line, run.recordPath);
  Put(line, ": ");
  Put(line, strerror(errno));
  PutLineEnd(line);
  Say(STDERR_FILENO, text);
  Shutdown(2);
}

// Runs what the options ask for, on the started console; never returns.
[[noreturn]] void Run(RunOptions& run, const Replay& replay) {
  if (run.listDeck != nullptr) Shutdown(ListDeckFile(run.listDeck));
  // The one seeding of a run: from the clock, or the value --seed or the replay fixes.
  if (!run.seeded) run.seed = ClockSeed();
  if (run.selfPlayGames > 0) RunSelfPlayTable(run);
  if (run.host) {
    char reason[kProblemCapacity];
    if (!HostStart(run.hostAddress, reason, kProblemCapacity)) {
      BoundedText line{reason, kProblemCapacity, static_cast<int>(strlen(reason))};
      Put(line, "\n");
      Say(STDERR_FILENO, reason);
      Shutdown(2);
    }
  }
  if (run.recordPath != nullptr) StartRecord(run);
  // Every game is kept unless it is told otherwise; a game taken up again writes on into its own.
  bool kept =
      run.recordPath == nullptr && !run.noRecord && run.replayPath == nullptr && !run.resume;
  if (kept) StartKeptRecord(run.seed, run.wordList, run.wordCount);
  if (run.resume) ResumeRecord(run, replay);
  if (run.replayPath != nullptr) ConReplayInput(replay.input, replay.inputLength);
  if (run.replayPath != nullptr || run.resume) PlayFilesFromReplay(&replay);
  SeedRandom(run.seed);
  GameSettings& game = run.game;
  // --players without --self-play seats A and B as players 0 and 1 of a game to watch.
  if (game.sidesGiven) {
    game.kinds[0] = game.sides[0];
    game.kinds[1] = game.sides[1];
    game.watching = true;
  }
  StartSolo(game.kinds[0], game.kinds[1], game.watching, game.levels[0].think, run.seed);
  SetLevelOf(0, game.levels[0]);
  SetLevelOf(1, game.levels[1]);
  // In front of a person the computer brings a deck of its own each game; a replay (and a game
  // taken up again) plays back its answers and the load's image, and reads no file.
  if (run.computerDeck != nullptr && run.replayPath == nullptr && !run.resume) {
    PlayerRecord checked;
    if (!ReadDeckFileOrSay(run.computerDeck, checked)) Shutdown(2);
  }
  SetComputerDeck(run.computerDeck != nullptr ? COMPUTER_DECK_FILE : COMPUTER_DECK_VARIED,
                  run.computerDeck);
  // Two screens: player 1's questions go to the joined terminal, behind the auto-pass.
  if (run.host) HostInstall();
  if (run.twoScreenReplay) SetSeats(SEATS_REPLAY);
  // A replay holds the computer's answers as it gave them: they are played back, not thought
  // again.
  if (run.replayPath != nullptr) SoloReplaysAnswers();
  if (run.resume) SoloResumes();
  SetWatchPause(game.delay);
  SetBoardMode(game.board);
  StartPersonSide(game.kinds[0], game.kinds[1], game.autoPass, run.replayPath != nullptr);
  // Played again up to its last answer with the screen held, then live.
  if (run.resume) ConResumeInput(replay.input, replay.inputLength);
  RunSession();
}

[[noreturn]] void SayListAndEnd() {
  exit(ListKeptGames());
}

RunOptions options;  // holds the record's option words for the whole run
Replay replay;

}  // namespace

int main(int argc, char** argv) {
  ParseOptions(argc, argv, &options, &replay);
  if (options.games) SayListAndEnd();
  if (options.joinAddress != nullptr) RunJoiner(options.joinAddress, options.game.colour);
  if (options.watchAddress != nullptr) RunWatcher(options.watchAddress, options.game.colour);
  ConStartTerminal(options.game.colour);
  Run(options, replay);
}
