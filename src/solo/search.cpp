// The search's rounds of halving, the thinking copies that play each round's continuations, and
// the judgement of a continuation that stops at the depth bound. Each copy plays its share of a
// round's continuations from the decision's state (see continuation.h) and writes one small
// record per continuation (its candidate and its score) into a pipe shared by the round; the
// records say which candidate each played, so the order in which they arrive changes nothing.
#include "solo/search.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "core/card_codes.h"
#include "core/console.h"
#include "core/game_state.h"
#include "solo/continuation.h"
#include "solo/inference.h"
#include "solo/thinking_copies.h"

namespace {

constexpr int kMaxCandidates = 128;
constexpr int kMaxJobs = 4096;   // continuations of one round
constexpr int kWinScore = 1000;  // a won game; a lost one scores 0
constexpr int kTurnWorth = 10;   // a game won a turn sooner (or lost a turn later) scores more
constexpr int kBoundLow = 100;   // an unfinished game scores within these
constexpr int kBoundHigh = 900;
constexpr uint16_t kFailedScore = 0xFFFF;  // a continuation that did not reach the decision
#ifdef VELLUMAR_SEES_ALL
constexpr int kSeesAllThink = 1024;  // the measuring build's searches of this many see all
#endif
// Worth of what a player holds when a continuation stops at the depth bound, in tenths of a
// point of life: a creature's power counts most, since it is what ends games.
constexpr int kWorthUnit = 10;
constexpr int kLifeWorth = 10;
constexpr int kPowerWorth = 20;
constexpr int kToughnessWorth = 10;
// Development counts above a card in hand: a mana source in play pays every later turn, and a
// creature in play goes on attacking or blocking past the cut, beyond what its numbers say.
constexpr int kHandWorth = 5;
constexpr int kSourceWorth = 15;    // a land or a mana producer in play
constexpr int kCreatureWorth = 10;  // a creature in play, besides its power and toughness
constexpr int kLeadScale = 25;      // score per point of life ahead

struct PlayoutRecord {
  uint16_t candidate;
  uint16_t score;
};
// Records a copy writes at once: whole writes of at most PIPE_BUF bytes never interleave.
constexpr int kRecordsPerWrite = PIPE_BUF / sizeof(PlayoutRecord);

// The next continuation of a round to play, shared by the parent and its copies: the round in
// the high half, the continuation's place in its plan in the low half. A copy takes a place by
// raising it only while it still names the copy's round and a place in the plan, so one that
// wakes late to an old round takes nothing from the next. Copies that take their work this way
// finish a round together, whichever continuations run long.
using RoundCounter = std::atomic<uint64_t>;
static_assert(RoundCounter::is_always_lock_free, "the copies share the counter across processes");
RoundCounter* nextJob;  // in a shared page mapped before the game, or null: fixed shares

// One round's continuations in candidate order, each with the deal it plays.
struct RoundPlan {
  int count;
  int16_t candidate[kMaxJobs];
  int16_t sample[kMaxJobs];
};

// What the search knows of its candidates so far.
struct Tally {
  int count;
  int survivors;
  long scores[kMaxCandidates];
  int visits[kMaxCandidates];
  bool alive[kMaxCandidates];
};

bool inPlayout;
int playoutOwner;
int playoutCandidate;
int turnsLeft;
uint64_t searchSeed;
int searchThink;
bool searchInfers;
int searchTurns;  // turns a continuation plays beyond the question before it is judged
RandomStream playoutStream;
long playoutsPlayed;
long playoutMicros;
int jobsWanted;  // 0: the affinity mask's processors
RoundPlan plan;
Tally tally;
void (*searchWatcher)();
long fallenBack;

uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// What a player has on the table and in hand, in tenths of a point of life: life itself, each
// creature in play with its power and toughness, each source of mana in play, each card in hand.
int Holdings(int p) {
  const PlayerRecord& r = players[p];
  int worth = kLifeWorth * r.life;
  for (int c = 1; c <= DeckSize(p); ++c) {
    uint8_t zone = r.zone[c];
    if (zone == ZONE_HAND) {
      worth += kHandWorth;
    } else if (InPlay(zone)) {
      if (HasAttribute(p, c, ATTR_CREATURE)) {
        worth += kCreatureWorth + kPowerWorth * r.stats[c].power +
                 kToughnessWorth * r.stats[c].toughness;
      }
      if (HasAttribute(p, c, ATTR_LAND) ||
          (r.stats[c].hasTapAbility > 0 && r.stats[c].tapAbilityCode > kTapManaAbove))
        worth += kSourceWorth;
    }
  }
  return worth;
}

int ScoreForOwner() {
  int opponent = Opponent(playoutOwner);
  bool over = players[0].life <= 0 || players[1].life <= 0;
  if (over) {
    int winner = players[0].life <= 0 ? 1 : 0;  // as the winner line names him
    int used = searchTurns - turnsLeft;         // whole turns played before the one that ended it
    return winner == playoutOwner ? kWinScore - kTurnWorth * used : kTurnWorth * used;
  }
  int lead = Holdings(playoutOwner) - Holdings(opponent);
  int score = kWinScore / 2 + kLeadScale * lead / kWorthUnit;
  return score < kBoundLow ? kBoundLow : (score > kBoundHigh ? kBoundHigh : score);
}

// The game ended some other way in a continuation (a quit, a stack overflow): half a win.
void LeaveOnShutdown(int) {
  EndContinuation(kWinScore / 2);
}

long ChildrenCpuMicros() {
  struct rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// The (number, zone) pairs of the count slots of r in number order: a simple insertion sort of
// at most a deck.
void SortPlaces(const PlayerRecord& r, int* slots, int count, int8_t* numbers, uint8_t* zones) {
  for (int i = 0; i < count; ++i) {
    int8_t number = r.stats[slots[i]].number;
    uint8_t zone = r.zone[slots[i]];
    int at = i;
    while (at > 0 && numbers[at - 1] > number) {
      numbers[at] = numbers[at - 1];
      zones[at] = zones[at - 1];
      --at;
    }
    numbers[at] = number;
    zones[at] = zone;
  }
}

// Deals the (number, zone) pairs of slots 1..size of p that pass unseen, at random among those
// slots: the pairs are taken in number order and the slots in index order, so the deal does not
// depend on which slot held which pair before.
template <typename Unseen>
void Redeal(int p, Unseen unseen, RandomStream& stream) {
  PlayerRecord& r = players[p];
  int slots[kMaxCards];
  int8_t numbers[kMaxCards];
  uint8_t zones[kMaxCards];
  int count = 0;
  for (int c = 1; c <= DeckSize(p); ++c) {
    if (unseen(r.zone[c])) slots[count++] = c;
  }
  SortPlaces(r, slots, count, numbers, zones);
  for (int i = count - 1; i > 0; --i) {
    int j = StreamRandom(stream, i + 1);
    int8_t number = numbers[i];
    numbers[i] = numbers[j];
    numbers[j] = number;
    uint8_t zone = zones[i];
    zones[i] = zones[j];
    zones[j] = zone;
  }
  for (int i = 0; i < count; ++i) {
    r.stats[slots[i]].number = numbers[i];
    r.zone[slots[i]] = zones[i];
  }
}

// Hands drawn for each inferred deal, one of them kept in proportion to its weight.
constexpr int kInferredTries = 16;
constexpr int kMostHalvings = 40;  // a hand's weight is 2 to the power of this less its halvings

// Deals p's hand and library among themselves as Redeal does, except that the hand is the one
// kept of kInferredTries hands drawn at random, each kept in proportion to how well it explains
// what p was seen to do (see inference.h). The slots in index order and the places (number and
// zone) in number order, as in Redeal: the deal depends only on what is seen.
void RedealInferred(int p, RandomStream& stream) {
  PlayerRecord& r = players[p];
  int slots[kMaxCards];
  int8_t numbers[kMaxCards];
  uint8_t zones[kMaxCards];
  int count = 0;
  for (int c = 1; c <= DeckSize(p); ++c) {
    if (r.zone[c] == ZONE_LIBRARY || r.zone[c] == ZONE_HAND) slots[count++] = c;
  }
  SortPlaces(r, slots, count, numbers, zones);
  int handPlaces = 0;
  for (int i = 0; i < count; ++i) handPlaces += zones[i] == ZONE_HAND;
  // order[0..handPlaces) is the hand drawn, the rest the library; kept holds the hand kept.
  int order[kMaxCards];
  int kept[kMaxCards];
  for (int i = 0; i < count; ++i) order[i] = i;
  uint64_t total = 0;
  for (int t = 0; t < kInferredTries; ++t) {
    int halvings = 0;
    for (int i = 0; i < handPlaces; ++i) {
      int j = i + StreamRandom(stream, count - i);
      int slot = order[j];
      order[j] = order[i];
      order[i] = slot;
      halvings += HeldCardHalvings(p, slots[slot]);
    }
    uint64_t weight = uint64_t{1} << (halvings < kMostHalvings ? kMostHalvings - halvings : 0);
    total += weight;
    // Each hand drawn replaces the one kept with the chance of its share of the weight so far:
    // the one kept at the end was drawn in proportion to its weight.
    uint64_t draw = uint64_t{StreamNext(stream)} << 32;
    draw |= StreamNext(stream);
    if (draw % total < weight) {
      for (int i = 0; i < handPlaces; ++i) kept[i] = order[i];
    }
  }
  // The hand kept takes the hand's places, the other slots the library's, each in random order.
  bool inHand[kMaxCards] = {};
  for (int i = 0; i < handPlaces; ++i) inHand[kept[i]] = true;
  int library = handPlaces;
  for (int i = 0; i < count; ++i)
    if (!inHand[i]) kept[library++] = i;
  for (int i = handPlaces - 1; i > 0; --i) {
    int j = StreamRandom(stream, i + 1);
    int slot = kept[i];
    kept[i] = kept[j];
    kept[j] = slot;
  }
  for (int i = count - 1; i > handPlaces; --i) {
    int j = handPlaces + StreamRandom(stream, i - handPlaces + 1);
    int slot = kept[i];
    kept[i] = kept[j];
    kept[j] = slot;
  }
  // Places in number order: the hand's places first, then the library's, as kept lists them.
  int handAt = 0, libraryAt = handPlaces;
  for (int i = 0; i < count; ++i) {
    int slot = slots[kept[zones[i] == ZONE_HAND ? handAt++ : libraryAt++]];
    r.stats[slot].number = numbers[i];
    r.zone[slot] = zones[i];
  }
}

// ---- The rounds ------------------------------------------------------------------------------

void StartTally(int count) {
  tally.count = count;
  tally.survivors = count;
  for (int i = 0; i < count; ++i) {
    tally.scores[i] = 0;
    tally.visits[i] = 0;
    tally.alive[i] = true;
  }
}

// The round's continuations: share for each candidate still in, the n-th of each playing the
// same deal.
void PlanRound(int share) {
  plan.count = 0;
  for (int k = 0; k < tally.count; ++k) {
    for (int j = 0; tally.alive[k] && j < share && plan.count < kMaxJobs; ++j) {
      plan.candidate[plan.count] = static_cast<int16_t>(k);
      plan.sample[plan.count++] = static_cast<int16_t>(tally.visits[k] + j);
    }
  }
}

// In a copy: plays continuation job of the plan.
uint16_t PlayJob(int job) {
  playoutCandidate = plan.candidate[job];
  turnsLeft = searchTurns;
  SeedStream(playoutStream, Mix(searchSeed ^ Mix(static_cast<uint64_t>(plan.sample[job]) + 1)));
  return static_cast<uint16_t>(PlayContinuation(kFailedScore));
}

// A round's order to the copies: the round and the share of each candidate still in; a share
// of 0 ends them.
struct RoundOrder {
  int32_t share;
  uint32_t round;
  bool alive[kMaxCandidates];
};

// In a copy: the next continuation of round for it to play, or -1 when the round has none left.
// Without the shared counter each copy plays every step-th continuation from first.
int TakeJob(uint32_t round, int* fixed, int step) {
  if (nextJob == nullptr) {
    int job = *fixed;
    *fixed += step;
    return job < plan.count ? job : -1;
  }
  uint64_t seen = nextJob->load();
  for (;;) {
    uint32_t place = static_cast<uint32_t>(seen);
    if (seen >> 32 != round || place >= static_cast<uint32_t>(plan.count)) return -1;
    if (nextJob->compare_exchange_weak(seen, seen + 1)) return static_cast<int>(place);
  }
}

// The copies of one search: each has its own order pipe; all write into one report pipe.
struct Copies {
  int count;
  pid_t pids[kMaxThinkingJobs];
  int orders[kMaxThinkingJobs];
  int reports;
};
Copies copies;

// Counts each continuation of the round as a visit of its candidate, as the copies' reports do
// in the search itself: both sides then plan the next round alike.
void CountRoundVisits() {
  for (int job = 0; job < plan.count; ++job) ++tally.visits[plan.candidate[job]];
}

bool ReadWhole(int fd, void* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, static_cast<char*>(into) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteRecords(int reports, const PlayoutRecord* records, int held) {
  ssize_t size = static_cast<ssize_t>(sizeof records[0]) * held;
  return held == 0 || write(reports, records, static_cast<size_t>(size)) == size;
}

// In a copy: takes orders until the last; for each, plays the round's continuations it takes
// (see TakeJob) and reports each.
[[noreturn]] void RunCopy(int first, int step, int orders, int reports) {
  inPlayout = true;
  ConSetExitHook(LeaveOnShutdown);
  RoundOrder order;
  while (ReadWhole(orders, &order, sizeof order) && order.share > 0) {
    for (int k = 0; k < tally.count; ++k) tally.alive[k] = order.alive[k];
    PlanRound(order.share);
    PlayoutRecord records[kRecordsPerWrite];
    int held = 0;
    int fixed = first;
    for (int job = TakeJob(order.round, &fixed, step); job >= 0;
         job = TakeJob(order.round, &fixed, step)) {
      records[held].candidate = static_cast<uint16_t>(plan.candidate[job]);
      records[held++].score = PlayJob(job);
      if (held == kRecordsPerWrite) {
        if (!WriteRecords(reports, records, held)) EndThinkingCopy(3);
        held = 0;
      }
    }
    // Only once no continuation is left for it, so the parent has every report of the round
    // when no copy can still take from its counter.
    if (!WriteRecords(reports, records, held)) EndThinkingCopy(3);
    CountRoundVisits();
  }
  EndThinkingCopy(0);
}

// Ends the copies: their order pipes close (they leave at once), or they are killed.
void EndCopies(bool kill) {
  for (int w = 0; w < copies.count; ++w) {
    if (kill) ::kill(copies.pids[w], SIGKILL);
    close(copies.orders[w]);
  }
  if (copies.reports >= 0) close(copies.reports);
  copies.reports = -1;
  for (int w = 0; w < copies.count; ++w) {
    int status;
    while (waitpid(copies.pids[w], &status, 0) < 0 && errno == EINTR) {
    }
  }
  copies.count = 0;
}

// Starts the copies of a search; false when not all of them could start.
bool StartCopies(int wanted) {
  copies.count = 0;
  copies.reports = -1;
  int reports[2];
  if (pipe(reports) != 0) return false;
  copies.reports = reports[0];
  for (int w = 0; w < wanted; ++w) {
    int orders[2];
    if (pipe(orders) != 0) break;
    pid_t copy = ForkThinkingCopy();
    if (copy == 0) {
      close(orders[1]);
      close(reports[0]);
      for (int other = 0; other < copies.count; ++other) close(copies.orders[other]);
      RunCopy(w, wanted, orders[0], reports[1]);
    }
    close(orders[0]);
    if (copy < 0) {
      close(orders[1]);
      break;
    }
    copies.pids[copies.count] = copy;
    copies.orders[copies.count++] = orders[1];
  }
  close(reports[1]);
  return copies.count == wanted;
}

// Whether a copy has ended (it must not before the last order).
bool ACopyEnded() {
  for (int w = 0; w < copies.count; ++w) {
    int status;
    if (waitpid(copies.pids[w], &status, WNOHANG) == copies.pids[w]) {
      close(copies.orders[w]);
      copies.pids[w] = copies.pids[--copies.count];  // reaped: no longer waited for
      copies.orders[w] = copies.orders[copies.count];
      return true;
    }
  }
  return false;
}

// Takes in the round's reports; false when one is missing or failed.
bool Collect() {
  constexpr int kPatienceMs = 200;  // between looks at whether a copy died
  int taken = 0;
  PlayoutRecord records[kRecordsPerWrite];
  while (taken < plan.count) {
    pollfd ready = {copies.reports, POLLIN, 0};
    int events = poll(&ready, 1, kPatienceMs);
    if (events < 0 && errno == EINTR) continue;
    if (events == 0) {
      if (ACopyEnded()) return false;
      continue;
    }
    size_t want = sizeof records[0] * static_cast<size_t>(plan.count - taken);
    if (want > sizeof records) want = sizeof records;
    ssize_t got = read(copies.reports, records, want);
    if (got < 0 && errno == EINTR) continue;
    // Copies write whole records in one write each, so a read never ends inside one.
    if (got <= 0 || got % static_cast<ssize_t>(sizeof records[0]) != 0) return false;
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof records[0]); ++i) {
      const PlayoutRecord& r = records[i];
      if (r.candidate >= tally.count || r.score == kFailedScore) return false;
      tally.scores[r.candidate] += r.score;
      ++taken;
    }
  }
  playoutsPlayed += taken;
  return true;
}

// Plays the planned round in the thinking copies; false when any continuation is missing.
bool RunRound(int share) {
  static uint32_t rounds;  // every round of the process has its own number
  RoundOrder order = {};
  order.share = share;
  order.round = ++rounds;
  if (nextJob != nullptr) nextJob->store(uint64_t{order.round} << 32);
  for (int k = 0; k < tally.count; ++k) order.alive[k] = tally.alive[k];
  for (int w = 0; w < copies.count; ++w) {
    if (write(copies.orders[w], &order, sizeof order) != static_cast<ssize_t>(sizeof order))
      return false;
  }
  if (!Collect()) return false;
  CountRoundVisits();
  return true;
}

// The worse half of the candidates still in drops out (by average score; the later on a tie).
void DropWorseHalf() {
  int keep = (tally.survivors + 1) / 2;
  while (tally.survivors > keep) {
    int worst = -1;
    for (int k = tally.count - 1; k >= 0; --k) {
      if (!tally.alive[k]) continue;
      if (worst < 0 ||
          tally.scores[k] * tally.visits[worst] < tally.scores[worst] * tally.visits[k])
        worst = k;
    }
    tally.alive[worst] = false;
    --tally.survivors;
  }
}

// The best average among the candidates still in, the lowest on a tie.
int BestCandidate() {
  int best = -1;
  for (int i = 0; i < tally.count; ++i) {
    if (tally.visits[i] == 0 || !tally.alive[i]) continue;
    if (best < 0 || tally.scores[i] * tally.visits[best] > tally.scores[best] * tally.visits[i])
      best = i;
  }
  return best;
}

}  // namespace

void DealUnseenCards(int owner, RandomStream& stream) {
  Redeal(
      owner, [](uint8_t zone) { return zone == ZONE_LIBRARY; }, stream);
  Redeal(
      Opponent(owner), [](uint8_t zone) { return zone == ZONE_LIBRARY || zone == ZONE_HAND; },
      stream);
}

void DealInferredCards(int owner, RandomStream& stream) {
  int opponent = Opponent(owner);
  if (!InferenceHolds(opponent)) {
    DealUnseenCards(owner, stream);
    return;
  }
  Redeal(
      owner, [](uint8_t zone) { return zone == ZONE_LIBRARY; }, stream);
  RedealInferred(opponent, stream);
}

int SearchCandidates(const Question& q, int count, const ComputerLevel& level, uint64_t seed) {
  if (count <= 1) return 0;
  if (searchWatcher != nullptr) searchWatcher();
  if (!RestartPointHolds()) {
    ++fallenBack;
    return -1;
  }
  if (count > kMaxCandidates) count = kMaxCandidates;
  TakeDecision(q);
  playoutOwner = q.player;
  searchSeed = seed;
  int think = level.think;
  searchThink = think;
  searchInfers = level.infers;
  searchTurns = level.foresight;
  StartTally(count);
  int rounds = 0;
  for (int n = 1; n < count; n *= 2) ++rounds;
  long cpuBefore = ChildrenCpuMicros();
  int wanted = ThinkingJobs();
  int most = think / count > 0 ? think / count * count : count;  // the first round's continuations
  if (wanted > most) wanted = most;
  bool played = StartCopies(wanted);
  int budget = think;
  // Rounds of halving: each round shares its part of the budget among the candidates still in,
  // then the worse half of them (by average score) drops out.
  for (int round = 0; played && round < rounds; ++round) {
    int share = budget / (rounds - round) / tally.survivors;
    // A round plays at most kMaxJobs continuations: a larger share would leave the candidates
    // last in order without any, and the search would keep the first whatever it is worth.
    if (share > kMaxJobs / tally.survivors) share = kMaxJobs / tally.survivors;
    if (share < 1) share = 1;
    budget -= share * tally.survivors;
    PlanRound(share);
    played = RunRound(share);
    if (played) DropWorseHalf();
  }
  EndCopies(!played);
  playoutMicros += ChildrenCpuMicros() - cpuBefore;
  if (!played) ++fallenBack;
  return played ? BestCandidate() : -1;
}

void PrepareThinkingCopies() {
  if (nextJob != nullptr) return;
  void* page = mmap(nullptr, sizeof(RoundCounter), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) nextJob = new (page) RoundCounter(0);
}

void SetThinkingJobs(int jobs) {
  jobsWanted = jobs < 0 ? 0 : (jobs > kMaxThinkingJobs ? kMaxThinkingJobs : jobs);
}

int ThinkingJobs() {
  if (jobsWanted > 0) return jobsWanted;
  int allowed = AllowedProcessors();
  return allowed > kMaxThinkingJobs ? kMaxThinkingJobs : allowed;
}

bool InPlayout() {
  return inPlayout;
}

RandomStream& PlayoutStream() {
  return playoutStream;
}

int EnterDecision(const Question& q) {
  if (!StandsAtDecision(q, playoutOwner)) EndContinuation(-1);
#ifdef VELLUMAR_SEES_ALL
  // The measuring build: a search of at least kSeesAllThink continuations plays on with the
  // real cards and draws; one of less is as honest as ever, so the two can meet.
  if (searchThink >= kSeesAllThink) return playoutCandidate;
#endif
  if (searchInfers) {
    DealInferredCards(playoutOwner, playoutStream);
  } else {
    DealUnseenCards(playoutOwner, playoutStream);
  }
  // What the game's own generator draws next is unseen too.
  RandomStream drawn;
  SeedStream(drawn, StreamNext(playoutStream));
  SetGameRandomState(drawn);
  return playoutCandidate;
}

void PlayoutTurnEnded() {
  if (!inPlayout || ReplayingInput()) return;
  if (players[0].life <= 0 || players[1].life <= 0 || --turnsLeft <= 0) EndPlayout();
}

void EndPlayout() {
  EndContinuation(ScoreForOwner());
}

void SetSearchWatcher(void (*watcher)()) {
  searchWatcher = watcher;
}

long SearchesFallenBack() {
  return fallenBack;
}

long PlayoutsPlayed() {
  return playoutsPlayed;
}

long PlayoutMicroseconds() {
  return playoutMicros;
}
