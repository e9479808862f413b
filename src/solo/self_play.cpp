// Headless games between two solo players, and their table.
#include <time.h>

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/decimal.h"
#include "core/game_state.h"
#include "core/random.h"
#include "game/game_loop.h"
#include "solo/search.h"
#include "solo/solo.h"

namespace {

// Seconds with the fraction kept. Only the difference of two readings of the same clock is used,
// since the monotonic clock counts from an arbitrary start.
double Seconds(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The seed of game g of a run seeded with seed.
uint64_t GameSeed(uint64_t seed, long g) {
  // With g + 1, game 0 does not start from the bare seed. The arithmetic is unsigned, so overflow
  // simply wraps.
  uint64_t x = seed + 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(g + 1);
  // A multiplication carries bits only upward; the right shifts before and after it bring the high
  // bits down into the low ones.
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ULL;
  return x ^ (x >> 29);
}

void WriteCell(const char* text, int width) {
  ConWrite(text, width);
}

void WriteNumberCell(long value, int width) {
  ConWriteInt(value, width);
}

// value with one decimal, in width columns.
void WriteTenths(double value, int width) {
  // The cast cuts toward zero, so half a tenth is added away from zero first: 2.36 becomes 24.1
  // and then 24, written as 2.4.
  long tenths = static_cast<long>(value * 10 + (value < 0 ? -0.5 : 0.5));
  char text[kIntTextCapacity + 2];
  long whole = tenths / 10;
  long part = tenths % 10;
  // The remainder takes the sign of tenths: -23 gives whole -2 and part -3, and whole already
  // carries the minus.
  if (part < 0) part = -part;
  int length = FormatInt(whole, text);
  // Between -1 and 0 the whole part is a plain 0 and the sign would be lost: -0.3 gives tenths -3
  // and the text "0". The text moves up one place from its terminator backwards, so nothing is
  // overwritten before it is copied.
  if (tenths < 0 && whole == 0) {
    for (int i = length; i >= 0; --i) text[i + 1] = text[i];
    text[0] = '-';
    ++length;
  }
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + part);
  text[length] = '\0';
  ConWrite(text, width);
}

}  // namespace

SelfPlayTable RunSelfPlay(long games, PlayerKind a, PlayerKind b, uint64_t seed, int think) {
  ComputerLevel level = kNormalLevel;
  level.think = think;
  return RunSelfPlayWith(SelfPlaySettings{games, {a, b}, {level, level}, seed, false});
}

// Seats 0 and 1 swap between A and B from game to game, while the table's arrays are indexed by A
// and B; sideOfA translates between the two.
SelfPlayTable RunSelfPlayWith(const SelfPlaySettings& settings) {
  long games = settings.games;
  PlayerKind a = settings.kinds[0];
  PlayerKind b = settings.kinds[1];
  SelfPlayTable table{};
  table.kinds[0] = a;
  table.kinds[1] = b;
  table.paired = settings.paired;
  double wallStart = Seconds(CLOCK_MONOTONIC);
  double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  long playoutMicrosStart = PlayoutMicroseconds();
  long playoutsStart = PlayoutsPlayed();
  bool wasMuted = ConMuted();
  ConSetMuted(true);
  int firstOfPair = -1;  // the side that won the first game of the pair under way
  for (long g = 0; g < games; ++g) {
    // A is player 0 in the even games: the player who starts alternates.
    int sideOfA = g % 2 == 0 ? 0 : 1;
    // Paired, the odd game plays the deal of the even one before it.
    uint64_t gameSeed = GameSeed(settings.seed, settings.paired ? g - g % 2 : g);
    ResetGameState();
    // Paired games 6 and 7 are both seeded as game 6, and only the seats differ.
    SeedRandom(gameSeed);
    StartSolo(sideOfA == 0 ? a : b, sideOfA == 0 ? b : a, true, settings.levels[0].think, gameSeed);
    // These calls must follow StartSolo, which puts both players at the normal level with A's
    // think count.
    SetLevelOf(sideOfA, settings.levels[0]);
    SetLevelOf(1 - sideOfA, settings.levels[1]);
    SetUpPlayer(0);
    SetUpPlayer(1);
    turnCounter = 2;
    int turns = 0;
    bool over = false;
    while (!over && turns < kSelfPlayTurnLimit) {
      RunTurn();
      ++turns;
      // Life is examined after a whole turn, so a game decided in the very last allowed turn still
      // counts as a win.
      over = players[0].life <= 0 || players[1].life <= 0;
    }
    if (InPlayout()) EndPlayout();  // a continuation never goes on to the next game
    ++table.games;
    table.turns += turns;
    int won = -1;  // the side that won, -1 for a draw
    if (!over) {
      ++table.draws;
    } else {
      // With both players at 0 or below, player 1 is the winner, not a draw.
      int winner = players[0].life <= 0 ? 1 : 0;  // as the winner line names him
      won = winner == sideOfA ? 0 : 1;
      ++table.wins[won];
      if (winner == 0) ++table.starterWins;
    }
    // firstOfPair still holds the even game's result here, so it may be replaced only afterwards.
    // Testing won >= 0 keeps two draws, both -1, from matching and indexing before the array.
    if (settings.paired && g % 2 == 1 && won >= 0 && won == firstOfPair) ++table.pairsWon[won];
    firstOfPair = won;
    for (int p = 0; p < 2; ++p) {
      SoloFigures figures = SoloFiguresOf(p);
      int who = p == sideOfA ? 0 : 1;
      table.decisions[who] += figures.decisions;
      table.thinkMicros[who] += figures.thinkMicros;
    }
  }
  // Restores the state found at the start, so a caller who had already muted the console stays
  // muted.
  ConSetMuted(wasMuted);
  ConSetAnswerSource(nullptr);
  table.playouts = PlayoutsPlayed() - playoutsStart;
  table.playoutMicros = PlayoutMicroseconds() - playoutMicrosStart;
  table.seconds = Seconds(CLOCK_MONOTONIC) - wallStart;
  // The process clock leaves out forked copies, so the CPU time of the continuations is added;
  // playoutMicros must be set before this.
  table.cpuSeconds =
      Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart + static_cast<double>(table.playoutMicros) / 1e6;
  return table;
}

WinInterval WinRateInterval(long wins, long games) {
  // No games say nothing about the rate, so the interval is the full range, and the divisions by n
  // are avoided.
  if (games <= 0) return WinInterval{0, 100};
  constexpr double kZ = 1.959964;  // the normal quantile of 97.5%
  double n = static_cast<double>(games);
  double p = static_cast<double>(wins) / n;
  double centre = p + kZ * kZ / (2 * n);
  // The second term under the root keeps the spread above zero even at a rate of 0 or 1: 0 wins in
  // 10 give about 0 to 27.8, and 5 in 10 give about 23.7 to 76.3.
  double spread = kZ * std::sqrt(p * (1 - p) / n + kZ * kZ / (4 * n * n));
  double scale = 1 + kZ * kZ / n;
  return WinInterval{100 * (centre - spread) / scale, 100 * (centre + spread) / scale};
}

void WriteSelfPlayTable(const SelfPlayTable& t) {
  // The interval of the win rate beside the wins, where the computer plays or games are paired.
  bool intervals = t.paired || t.kinds[0] == KIND_COMPUTER || t.kinds[1] == KIND_COMPUTER;
  ConWrite("player   ", 0);
  WriteCell("wins", 8);
  if (intervals) WriteCell("95% interval", 15);
  WriteCell("decisions", 12);
  WriteCell("per game", 10);
  WriteCell("ms/decision", 13);
  ConLineEnd();
  for (int i = 0; i < 2; ++i) {
    ConWrite(i == 0 ? "A " : "B ");
    ConWrite(PlayerKindName(t.kinds[i]));
    // The empty text pads a shorter name to seven columns, which with the two of the letter make
    // the nine of the heading.
    ConWrite("", 7 - static_cast<int>(std::strlen(PlayerKindName(t.kinds[i]))));
    WriteNumberCell(t.wins[i], 8);
    if (intervals) {
      WinInterval w = WinRateInterval(t.wins[i], t.games);
      ConWrite("    ");
      WriteTenths(w.low, 5);
      ConWrite("-");
      WriteTenths(w.high, 5);
      ConWrite("%");
    }
    WriteNumberCell(t.decisions[i], 12);
    WriteTenths(
        t.games > 0 ? static_cast<double>(t.decisions[i]) / static_cast<double>(t.games) : 0, 10);
    // Microseconds to milliseconds, then per decision: 3000000 over 400 decisions is 7.5. A player
    // who never had a choice shows 0.
    double ms = t.decisions[i] > 0 ? static_cast<double>(t.thinkMicros[i]) / 1000.0 /
                                         static_cast<double>(t.decisions[i])
                                   : 0;
    WriteTenths(ms, 13);
    ConLineEnd();
  }
  ConWrite("games ");
  ConWriteInt(t.games);
  ConWrite(", draws at the turn limit ");
  ConWriteInt(t.draws);
  if (t.paired) {
    ConWrite(", paired deals won twice by A ");
    ConWriteInt(t.pairsWon[0]);
    ConWrite(" and by B ");
    ConWriteInt(t.pairsWon[1]);
  }
  ConWrite(", average turns ");
  WriteTenths(t.games > 0 ? static_cast<double>(t.turns) / static_cast<double>(t.games) : 0, 0);
  ConLineEnd();
  // Draws have no winner, so the starter's share is taken over the rest: 10 games with 2 draws
  // leave 8. If all were drawn, the share is 0 and the interval 0 to 100.
  long decided = t.games - t.draws;
  ConWrite("the player who starts won ");
  ConWriteInt(t.starterWins);
  ConWrite(" of ");
  ConWriteInt(decided);
  WinInterval s = WinRateInterval(t.starterWins, decided);
  ConWrite(" decided games, ");
  WriteTenths(
      decided > 0 ? 100.0 * static_cast<double>(t.starterWins) / static_cast<double>(decided) : 0,
      0);
  ConWrite("% (");
  WriteTenths(s.low, 0);
  ConWrite("-");
  WriteTenths(s.high, 0);
  ConWrite("%)");
  ConLineEnd();
  // Without continuations the line is left out, which also protects the division by playouts;
  // playoutMicros may still be 0 and has its own test.
  if (t.playouts > 0) {
    ConWrite("continuations ");
    ConWriteInt(t.playouts);
    ConWrite(", CPU ms per continuation ");
    WriteTenths(static_cast<double>(t.playoutMicros) / 1000.0 / static_cast<double>(t.playouts), 0);
    ConWrite(", per CPU-second ");
    WriteTenths(t.playoutMicros > 0
                    ? static_cast<double>(t.playouts) * 1e6 / static_cast<double>(t.playoutMicros)
                    : 0,
                0);
    ConLineEnd();
  }
  ConWrite("games per second ");
  WriteTenths(t.seconds > 0 ? static_cast<double>(t.games) / t.seconds : 0, 0);
  ConWrite(", per CPU-second ");
  WriteTenths(t.cpuSeconds > 0 ? static_cast<double>(t.games) / t.cpuSeconds : 0, 0);
  ConLineEnd();
}
