// The search's rounds of halving, the thinking copies that play each round's continuations, and
// the judgement of a continuation that stops at the depth bound. Each copy plays its share of a
// round's continuations from the decision's state (see continuation.h) and writes one small
// record per continuation (its candidate and its score) into a pipe shared by the round; the
// records say which candidate each played, so the order in which they arrive changes nothing.
#include "solo/search.h"

#include <errno.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/console.h"
#include "core/game_state.h"
#include "solo/continuation.h"
#include "solo/thinking_copies.h"

namespace {

constexpr int kMaxCandidates = 128;
constexpr int kMaxJobs = 4096;   // continuations of one round
constexpr int kWinScore = 1000;  // a won game; a lost one scores 0
constexpr int kBoundLow = 100;   // an unfinished game scores within these
constexpr int kBoundHigh = 900;
constexpr uint16_t kFailedScore = 0xFFFF;  // a continuation that did not reach the decision
// Worth of what a player holds when a continuation stops at the depth bound, in tenths of a
// point of life: a creature's power counts most, since it is what ends games.
constexpr int kWorthUnit = 10;
constexpr int kLifeWorth = 10;
constexpr int kPowerWorth = 20;
constexpr int kToughnessWorth = 10;
constexpr int kHandWorth = 5;
constexpr int kSourceWorth = 5;  // a land or a mana producer in play
constexpr int kLeadScale = 25;   // score per point of life ahead
constexpr int kManaTapCode = 10; // tap abilities above this code make mana

struct PlayoutRecord {
  uint16_t candidate;
  uint16_t score;
};
// Records a copy writes at once: whole writes of at most PIPE_BUF bytes never interleave.
constexpr int kRecordsPerWrite = PIPE_BUF / sizeof(PlayoutRecord);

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
RandomStream playoutStream;
long playoutsPlayed;
long playoutMicros;
int jobsWanted;  // 0: the affinity mask's processors
RoundPlan plan;
Tally tally;

uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// What a player has on the table and in hand, in points of life: life itself, each creature's
// power and toughness, each card in hand and each source of mana in play.
int Holdings(int p) {
  const PlayerRecord& r = players[p];
  int worth = kLifeWorth * r.life;
  for (int c = 1; c <= DeckSize(p); ++c) {
    uint8_t zone = r.zone[c];
    if (zone == ZONE_HAND) {
      worth += kHandWorth;
    } else if (InPlay(zone)) {
      if (HasAttribute(p, c, ATTR_CREATURE)) {
        worth += kPowerWorth * r.stats[c].power + kToughnessWorth * r.stats[c].toughness;
      }
      if (HasAttribute(p, c, ATTR_LAND) ||
          (r.stats[c].hasTapAbility > 0 && r.stats[c].tapAbilityCode > kManaTapCode))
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
    return winner == playoutOwner ? kWinScore : 0;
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
  // The pairs in number order: a simple insertion sort of at most a deck.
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
  turnsLeft = kPlayoutTurns;
  SeedStream(playoutStream, Mix(searchSeed ^ Mix(static_cast<uint64_t>(plan.sample[job]) + 1)));
  return static_cast<uint16_t>(PlayContinuation(kFailedScore));
}

// In a copy: plays jobs first, first + step, ... of the plan and reports each.
[[noreturn]] void RunCopy(int first, int step, int fd) {
  inPlayout = true;
  ConSetExitHook(LeaveOnShutdown);
  PlayoutRecord records[kRecordsPerWrite];
  int held = 0;
  bool written = true;
  for (int job = first; job < plan.count; job += step) {
    records[held].candidate = static_cast<uint16_t>(plan.candidate[job]);
    records[held++].score = PlayJob(job);
    if (held == kRecordsPerWrite || job + step >= plan.count) {
      ssize_t size = static_cast<ssize_t>(sizeof records[0]) * held;
      written = written && write(fd, records, static_cast<size_t>(size)) == size;
      held = 0;
    }
  }
  EndThinkingCopy(written ? 0 : 3);
}

// Takes in the records of the round from fd until every copy has closed it; the number taken.
int Collect(int fd) {
  int taken = 0;
  PlayoutRecord records[kRecordsPerWrite];
  for (;;) {
    ssize_t got = read(fd, records, sizeof records);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A read may end inside a record only if a copy died mid-write: that round fails anyway.
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof records[0]); ++i) {
      const PlayoutRecord& r = records[i];
      if (r.candidate >= tally.count || r.score == kFailedScore) return -1;
      tally.scores[r.candidate] += r.score;
      ++tally.visits[r.candidate];
      ++taken;
    }
  }
  return taken;
}

// Plays the planned round in the thinking copies; false when any continuation is missing.
bool RunWorkers() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  int copies = ThinkingJobs();
  if (copies > plan.count) copies = plan.count;
  pid_t started[kMaxThinkingJobs];
  int startedCount = 0;
  for (int w = 0; w < copies; ++w) {
    pid_t copy = ForkThinkingCopy();
    if (copy < 0) break;
    if (copy == 0) {
      close(fds[0]);
      RunCopy(w, copies, fds[1]);
    }
    started[startedCount++] = copy;
  }
  close(fds[1]);
  int taken = startedCount == copies ? Collect(fds[0]) : -1;
  close(fds[0]);
  bool allWell = true;
  for (int w = 0; w < startedCount; ++w) {
    int status;
    while (waitpid(started[w], &status, 0) < 0 && errno == EINTR) {
    }
    allWell = allWell && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (taken > 0) playoutsPlayed += taken;
  return allWell && taken == plan.count;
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

int SearchCandidates(const Question& q, int count, int think, uint64_t seed) {
  if (count <= 1) return 0;
  if (!RestartPointHolds()) return -1;
  if (count > kMaxCandidates) count = kMaxCandidates;
  TakeDecision(q);
  playoutOwner = q.player;
  searchSeed = seed;
  StartTally(count);
  int rounds = 0;
  for (int n = 1; n < count; n *= 2) ++rounds;
  long cpuBefore = ChildrenCpuMicros();
  int budget = think;
  bool played = true;
  // Rounds of halving: each round shares its part of the budget among the candidates still in,
  // then the worse half of them (by average score) drops out.
  for (int round = 0; played && round < rounds; ++round) {
    int share = budget / (rounds - round) / tally.survivors;
    if (share < 1) share = 1;
    budget -= share * tally.survivors;
    PlanRound(share);
    played = RunWorkers();
    if (played) DropWorseHalf();
  }
  playoutMicros += ChildrenCpuMicros() - cpuBefore;
  return played ? BestCandidate() : -1;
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
  DealUnseenCards(playoutOwner, playoutStream);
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

long PlayoutsPlayed() {
  return playoutsPlayed;
}

long PlayoutMicroseconds() {
  return playoutMicros;
}
