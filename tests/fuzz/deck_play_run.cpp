#include "deck_play_run.h"

#include <cstring>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "deck/deck.h"
#include "game/game_loop.h"

namespace {

constexpr int kTurnsPlayed = 6;        // turns of play after the deal
constexpr size_t kAnswerBytes = 1500;  // input given to the whole run before it ends
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t kHashPrime = 0x100000001b3ull;

// Player 1's deck: 20 cards of one colour, asked as the plan dialogue asks.
constexpr const char kOpponentDeck[] = "20\n8\n6\n0\n0\n2\n2\n2\n1\n5\n";

struct RunEnded {
  int code;
};
[[noreturn]] void ThrowEnded(int code) {
  throw RunEnded{code};
}
void Discard(const char*, size_t) {}

uint64_t generator;
size_t answered;
char answer[8];

// Mostly what the questions ask for (menu keys, small numbers, line ends), sometimes not.
size_t RandomAnswer(const char** input) {
  static const char* const kAnswers[] = {"0", "0", "0",  "3",   "4",   "5",   "6",    "7",
                                         "8", "9", "\n", "1\n", "2\n", "3\n", "0\n",  "y",
                                         "n", "S", "T",  "C",   "E",   "P",   "-1\n", "12\n"};
  constexpr uint64_t kCount = sizeof kAnswers / sizeof kAnswers[0];
  if (answered >= kAnswerBytes) return 0;
  generator = generator * 6364136223846793005ull + 1442695040888963407ull;
  const char* pick = kAnswers[(generator >> 33) % kCount];
  size_t length = std::strlen(pick);
  std::memcpy(answer, pick, length);
  answered += length;
  *input = answer;
  return length;
}

void DealAndPlay() {
  GenerateDeck(1);
  DealOpeningHand(true, 0);
  DealOpeningHand(false, 1);
  turnCounter = 2;
  for (int turn = 0; turn < kTurnsPlayed && players[0].life > 0 && players[1].life > 0; ++turn)
    RunTurn();
}

}  // namespace

void PlayDeckImage(const uint8_t* data, size_t size) {
  char reason[640];
  if (!CheckDeckImage(data, size, "fuzz input", reason, sizeof reason)) return;
  ResetGameState();
  uint64_t hash = kHashStart;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * kHashPrime;
  SeedRandom(hash);
  generator = hash;
  answered = 0;
  // As a load leaves it: the whole record and its plan.
  DecodePlayerRecord(data, players[0]);
  deckPlans[0] = players[0].savedPlan;
  StrSet(players[1].name, "Rival");
  // The opening questions (shuffle, mulligan) and player 1's plan come first, then the rest.
  static char opening[sizeof kOpponentDeck + 8];
  std::memcpy(opening, kOpponentDeck, sizeof kOpponentDeck - 1);
  std::memcpy(opening + sizeof kOpponentDeck - 1, "YnYn", 4);
  ConStartMemory(opening, sizeof kOpponentDeck - 1 + 4, Discard, (hash & 1) != 0);
  ConSetInputRefill(RandomAnswer);
  ConSetExitHook(ThrowEnded);
  try {
    DealAndPlay();
    ConFlush();
  } catch (const RunEnded&) {
  }
  ConSetExitHook(nullptr);
  ConSetInputRefill(nullptr);
}
