// Solo play: players the computer plays (random, greedy, and the searching computer), who
// answer the game's questions through the same input path as the keyboard, and headless games
// between them.
#pragma once

#include <cstdint>

enum PlayerKind : uint8_t {
  KIND_HUMAN,     // the keyboard answers
  KIND_RANDOM,    // uniformly among the legal answers
  KIND_GREEDY,    // a land, the costliest card it can pay, every attacker, blocks it survives
  KIND_COMPUTER,  // searches: plays the game out for each choice and keeps the best
  KIND_ROLLOUT,   // the mix of greedy and random that plays the search's continuations
};

// Continuations per decision of the computer when --think and --level do not say (the normal
// level).
constexpr int kDefaultThink = 256;

// How the computer plays at a level: how far it looks into each choice, how readily it
// attacks, and whether it reads the opponent's hand from what he did. Continuations that make
// more of their choices at random show the search a wider spread of what may follow: measured
// against greedy, 40 to 60 in a hundred chose better than 5.
struct ComputerLevel {
  int think;          // continuations per decision
  int attackPercent;  // turns in a hundred it weighs an attack where a creature could block it
  bool plain;         // casts a creature or artifact greedy would at once, nothing in the
                      // opponent's turn
  bool infers;        // the opponent's hidden hand is dealt as his play explains it
  int wildPercent;    // choices in a hundred its continuations make at random
  int foresight;      // turns a continuation plays beyond the question before it is judged
};
constexpr int kAlwaysAttacks = 100;
// A beginner's match: short-sighted (a few continuations that play at random), cautious (in
// three turns of four it keeps its creatures home unless nothing could block them) and plain.
// Hard thinks more and deals the opponent's hand by what he did.
constexpr ComputerLevel kEasyLevel{4, 25, true, false, 100, 6};
constexpr ComputerLevel kNormalLevel{kDefaultThink, kAlwaysAttacks, false, false, 5, 6};
constexpr ComputerLevel kHardLevel{2048, kAlwaysAttacks, false, true, 60, 6};

// Parses "computer", "greedy" or "random".
bool ParsePlayerKind(const char* text, PlayerKind* kind);
const char* PlayerKindName(PlayerKind kind);

// Puts the solo players in charge: kinds of player 0 and 1; watching passes the keyboard's own
// questions (the title, the pause after each turn, another game) on its own. seed fixes every
// choice the players make. Installs the console's answer source.
void StartSolo(PlayerKind kind0, PlayerKind kind1, bool watching, int think, uint64_t seed);

// Milliseconds a watched turn stays on the screen before the next begins (none into a pipe).
constexpr int kDefaultWatchPause = 1500;
void SetWatchPause(int milliseconds);

// After StartSolo: the level of player p alone (StartSolo plays both at the normal level with
// think continuations per decision).
void SetLevelOf(int p, const ComputerLevel& level);

// From now on the solo players' answers are read from the input, which replays a recording
// that holds them; they are given (and echoed) as they were, not thought again.
void SoloReplaysAnswers();

// A game taken up again: while the console plays its record again, the solo players' answers
// are read from it as they were given, and each is also worked out again (its choices taken
// from the record's think lines), so the players go on live exactly as they would have.
void SoloResumes();

// Figures of one player of the solo players.
struct SoloFigures {
  long decisions;    // questions answered with more than one legal answer to choose from
  long thinkMicros;  // wall-clock time spent choosing them
};
SoloFigures SoloFiguresOf(int p);

// ---- Headless games ------------------------------------------------------------------------
struct SelfPlayTable {
  PlayerKind kinds[2];  // A and B
  long games;
  long wins[2];  // games won by A and by B
  long draws;    // games stopped at the turn limit
  long turns;    // turns of all games
  long decisions[2];
  long thinkMicros[2];
  long playouts;       // continuations the computer played
  long playoutMicros;  // CPU time of those continuations
  double seconds;      // wall-clock time of the whole run
  double cpuSeconds;   // CPU time of this process and the continuations
  bool paired;         // the games were played in pairs of one deal
  long pairsWon[2];    // paired: deals A (and B) won from both seats; the rest were split
  long starterWins;    // games won by the player who took the first turn (player 0)
};

// The 95% interval of a win rate of wins in games (Wilson's), in percent.
struct WinInterval {
  double low;
  double high;
};
WinInterval WinRateInterval(long wins, long games);

// Turns after which a headless game is stopped as a draw.
constexpr int kSelfPlayTurnLimit = 400;

// Plays games between A and B without a screen, on decks the players generate from the kept
// 25-card plan; A is player 0 in the even games, so the sides alternate who starts. Game g is
// seeded from seed and g alone.
SelfPlayTable RunSelfPlay(long games, PlayerKind a, PlayerKind b, uint64_t seed, int think);

// A self-play run in full: the levels of A and of B; paired, games 2k and 2k+1 play the same deal
// (the same two decks and shuffles) with the seats swapped, so the luck of the deal cancels out.
struct SelfPlaySettings {
  long games;
  PlayerKind kinds[2];
  ComputerLevel levels[2];
  uint64_t seed;
  bool paired;
};
SelfPlayTable RunSelfPlayWith(const SelfPlaySettings& settings);

// Writes the table of a self-play run through the console.
void WriteSelfPlayTable(const SelfPlayTable& table);
