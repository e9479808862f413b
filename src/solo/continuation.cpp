// The point continuations start from, the input consumed since, and the jump that ends one.
// A continuation's jump leaves frames of the game's plain procedures behind; they hold no
// resources, and everything they changed is global and put back by the next continuation.
#include "solo/continuation.h"

#include <setjmp.h>

#include <cstring>

#include "core/game_state.h"
#include "core/random.h"
#include "solo/answers.h"
#include "solo/search.h"

namespace {

constexpr int kInputLogCapacity = 8192;  // input bytes of one turn; more and it is not searched
constexpr uint64_t kLookSeed = 0x10CA1D5EEDULL;  // the deal that compares two states as seen

// Everything of the game that is global and changes in play.
struct GameState {
  PlayerRecord players[2];
  DeckPlan deckPlans[2];
  StackEntry stack[kStackCapacity];
  String255 turnHeader;
  RandomStream random;
  uint16_t turnCounter;
  uint8_t currentPhase;
  bool activeIsPlayer0;
  uint8_t listedCount;
  int lastAsked;
};

GameState restart;    // the state at the point
GameState decision;   // the state at the decision searched
GameState seenHere;   // the state the continuation reached, as the owner sees it
GameState seenThere;  // the decision's state, as the owner sees it
Question decisionQuestion;
void (*restartEntry)();
bool restartHolds;
uint8_t inputLog[kInputLogCapacity];
int inputLength;
bool inputOverflowed;

bool replaying;
int replayed;   // bytes of the kept input given again so far
jmp_buf ended;  // where the continuation under way ends
int endScore;

void Take(GameState& s) {
  std::memcpy(s.players, players, sizeof players);
  std::memcpy(s.deckPlans, deckPlans, sizeof deckPlans);
  std::memcpy(s.stack, SpellStack, sizeof SpellStack);
  s.turnHeader = turnHeader;
  s.random = GameRandomState();
  s.turnCounter = turnCounter;
  s.currentPhase = currentPhase;
  s.activeIsPlayer0 = activeIsPlayer0;
  s.listedCount = listedCount;
  s.lastAsked = LastAsked();
}

void PutBack(const GameState& s) {
  std::memcpy(players, s.players, sizeof players);
  std::memcpy(deckPlans, s.deckPlans, sizeof deckPlans);
  std::memcpy(SpellStack, s.stack, sizeof SpellStack);
  turnHeader = s.turnHeader;
  SetGameRandomState(s.random);
  turnCounter = s.turnCounter;
  currentPhase = s.currentPhase;
  activeIsPlayer0 = s.activeIsPlayer0;
  listedCount = s.listedCount;
  ActFor(s.lastAsked);
}

// The same stack, entry by entry (an entry's padding byte is no part of the game).
bool SameStack(const StackEntry* a, const StackEntry* b) {
  for (int i = 0; i < kStackCapacity; ++i) {
    if (a[i].isPlayer0 != b[i].isPlayer0 || a[i].slot != b[i].slot ||
        a[i].cardNumber != b[i].cardNumber)
      return false;
  }
  return true;
}

// The same state, field by field.
bool Same(const GameState& a, const GameState& b) {
  return std::memcmp(a.players, b.players, sizeof a.players) == 0 &&
         std::memcmp(a.deckPlans, b.deckPlans, sizeof a.deckPlans) == 0 &&
         SameStack(a.stack, b.stack) &&
         std::memcmp(&a.turnHeader, &b.turnHeader, sizeof a.turnHeader) == 0 &&
         a.random.state == b.random.state && a.turnCounter == b.turnCounter &&
         a.currentPhase == b.currentPhase && a.activeIsPlayer0 == b.activeIsPlayer0 &&
         a.listedCount == b.listedCount && a.lastAsked == b.lastAsked;
}

// The state now with owner's unseen cards dealt one fixed way, into s: two states that look
// the same to owner come out the same.
void TakeAsSeen(GameState& s, int owner) {
  RandomStream look;
  SeedStream(look, kLookSeed);
  DealUnseenCards(owner, look);
  Take(s);
}

bool SameQuestion(const Question& a, const Question& b) {
  return a.kind == b.kind && a.player == b.player && a.flag == b.flag && a.side == b.side &&
         a.card == b.card && a.number == b.number;
}

}  // namespace

void MarkRestartPoint(void (*entry)()) {
  if (replaying) return;
  Take(restart);
  restartEntry = entry;
  restartHolds = true;
  inputLength = 0;
  inputOverflowed = false;
}

void ForgetRestartPoint() {
  restartHolds = false;
  inputLength = 0;
}

void KeepInputByte(uint8_t byte) {
  if (replaying || !restartHolds) return;
  if (inputLength == kInputLogCapacity) {
    inputOverflowed = true;
    return;
  }
  inputLog[inputLength++] = byte;
}

bool RestartPointHolds() {
  return restartHolds && !inputOverflowed;
}

void TakeDecision(const Question& q) {
  Take(decision);
  decisionQuestion = q;
}

int PlayContinuation(int failed) {
  if (setjmp(ended) == 0) {
    PutBack(restart);
    replaying = true;
    replayed = 0;
    restartEntry();
    EndPlayout();  // the game ran out of the entry: judged where it stands
  }
  replaying = false;
  return endScore < 0 ? failed : endScore;
}

bool ReplayingInput() {
  return replaying;
}

int KeptAnswer(bool line, uint8_t* out, int capacity) {
  if (replayed >= inputLength) return -1;
  if (!line) {
    out[0] = inputLog[replayed++];
    return 1;
  }
  int length = 0;
  while (replayed < inputLength && inputLog[replayed] != '\n') {
    uint8_t byte = inputLog[replayed++];
    if (length < capacity) out[length++] = byte;
  }
  if (replayed < inputLength) ++replayed;  // the line's end
  return length;
}

bool StandsAtDecision(const Question& q, int owner) {
  replaying = false;
  if (!SameQuestion(q, decisionQuestion)) return false;
  TakeAsSeen(seenHere, owner);
  PutBack(decision);
  TakeAsSeen(seenThere, owner);
  PutBack(decision);
  return Same(seenHere, seenThere);
}

void EndContinuation(int score) {
  endScore = score;
  longjmp(ended, 1);
}
