// Continuations in forked copies. One worker copy per processor forks its share of a round's
// continuations one after another, so the forking itself is spread over the processors; each
// continuation writes one small record (its candidate and its score) into a pipe shared by the
// round and ends with _exit, so nothing of the parent's console is flushed twice. The records
// say which candidate each copy played, so the order in which copies end changes nothing.
#include "solo/search.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/console.h"
#include "core/game_state.h"
#include "core/session_record.h"

namespace {

constexpr int kMaxBatch = 16;  // copies alive at once
constexpr int kMaxCandidates = 128;
constexpr int kMaxJobs = 4096;   // continuations of one round
constexpr int kWinScore = 1000;  // a won game; a lost one scores 0
constexpr int kBoundLow = 100;   // an unfinished game scores within these
constexpr int kBoundHigh = 900;
// Worth of what a player holds when a continuation stops at the depth bound, in tenths of a
// point of life: a creature's power counts most, since it is what ends games.
constexpr int kWorthUnit = 10;
constexpr int kLifeWorth = 10;
constexpr int kPowerWorth = 20;
constexpr int kToughnessWorth = 10;
constexpr int kHandWorth = 5;
constexpr int kSourceWorth = 5;  // a land or a mana producer in play
constexpr int kLeadScale = 25;   // score per point of life ahead

struct PlayoutRecord {
  uint16_t candidate;
  uint16_t score;
};

bool inPlayout;
int playoutOwner;
int playoutCandidate;
int reportFd = -1;
int turnsLeft;
RandomStream playoutStream;
long playoutsPlayed;
long playoutMicros;

// The copy must not touch the terminal: its console is memory without input or output.
void BecomeSilent() {
  RecordDetach();  // the session's record is the parent's alone
  ConStartMemory(nullptr, 0, nullptr, false);
  ConSetMuted(true);
}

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
          (r.stats[c].hasTapAbility > 0 && r.stats[c].tapAbilityCode > 10))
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

[[noreturn]] void ReportAndLeave(int score) {
  PlayoutRecord record{static_cast<uint16_t>(playoutCandidate), static_cast<uint16_t>(score)};
  ssize_t written = write(reportFd, &record, sizeof record);
  _exit(written == static_cast<ssize_t>(sizeof record) ? 0 : 3);
}

// The game ended some other way in a copy (a quit, a stack overflow): half a win.
[[noreturn]] void LeaveOnShutdown(int) {
  ReportAndLeave(kWinScore / 2);
}

long ChildrenCpuMicros() {
  struct rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

int BatchSize() {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  return cpus > kMaxBatch ? kMaxBatch : static_cast<int>(cpus);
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

}  // namespace

void DealUnseenCards(int owner, RandomStream& stream) {
  Redeal(
      owner, [](uint8_t zone) { return zone == ZONE_LIBRARY; }, stream);
  Redeal(
      Opponent(owner), [](uint8_t zone) { return zone == ZONE_LIBRARY || zone == ZONE_HAND; },
      stream);
}

int SearchCandidates(int owner, int count, int think, uint64_t seed) {
  if (count <= 1) return 0;
  if (count > kMaxCandidates) count = kMaxCandidates;
  long scores[kMaxCandidates] = {};
  int visits[kMaxCandidates] = {};
  bool alive[kMaxCandidates];
  for (int i = 0; i < count; ++i) alive[i] = true;
  int survivors = count;
  int rounds = 0;
  for (int n = 1; n < count; n *= 2) ++rounds;
  long cpuBefore = ChildrenCpuMicros();
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // Takes in the records of the copies that have ended.
  auto collect = [&] {
    PlayoutRecord record;
    while (read(fds[0], &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
      if (record.candidate >= count) continue;
      scores[record.candidate] += record.score;
      ++visits[record.candidate];
      ++playoutsPlayed;
    }
  };
  int workers = BatchSize();
  int budget = think;
  // Rounds of halving: each round shares its part of the budget among the candidates still in,
  // then the worse half of them (by average score) drops out.
  for (int round = 0; round < rounds; ++round) {
    int share = budget / (rounds - round) / survivors;
    if (share < 1) share = 1;
    budget -= share * survivors;
    // The round's continuations in candidate order, each with the deal it plays.
    int16_t jobCandidate[kMaxJobs];
    int16_t jobSample[kMaxJobs];
    int jobs = 0;
    for (int k = 0; k < count; ++k) {
      for (int j = 0; alive[k] && j < share && jobs < kMaxJobs; ++j) {
        jobCandidate[jobs] = static_cast<int16_t>(k);
        jobSample[jobs++] = static_cast<int16_t>(visits[k] + j);  // the same deals for all
      }
    }
    // One worker copy per processor forks the continuations of its share one after another,
    // so the forking is spread over the processors too.
    pid_t started[kMaxBatch];
    int startedCount = 0;
    for (int w = 0; w < workers && w < jobs; ++w) {
      pid_t worker = fork();
      if (worker < 0) break;  // fewer workers now: what ran still counts
      if (worker > 0) {
        started[startedCount++] = worker;
        continue;
      }
      for (int job = w; job < jobs; job += workers) {
        pid_t child = fork();
        if (child == 0) {
          close(fds[0]);
          inPlayout = true;
          playoutOwner = owner;
          playoutCandidate = jobCandidate[job];
          reportFd = fds[1];
          turnsLeft = kPlayoutTurns;
          BecomeSilent();
          ConSetExitHook(LeaveOnShutdown);
          SeedStream(playoutStream, Mix(seed ^ Mix(static_cast<uint64_t>(jobSample[job]) + 1)));
          DealUnseenCards(owner, playoutStream);
          return jobCandidate[job];
        }
        if (child < 0) break;
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      }
      _exit(0);
    }
    for (int w = 0; w < startedCount; ++w) {
      int status;
      while (waitpid(started[w], &status, 0) < 0 && errno == EINTR) {
      }
    }
    collect();
    // The worse half drops out; a candidate without a visit (a failed fork) has none to show.
    int keep = (survivors + 1) / 2;
    while (survivors > keep) {
      int worst = -1;
      for (int k = count - 1; k >= 0; --k) {
        if (!alive[k]) continue;
        if (worst < 0 || scores[k] * visits[worst] < scores[worst] * visits[k]) worst = k;
      }
      alive[worst] = false;
      --survivors;
    }
  }
  close(fds[1]);
  close(fds[0]);
  playoutMicros += ChildrenCpuMicros() - cpuBefore;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    // best average: scores[i] / visits[i] > scores[best] / visits[best], without division
    if (visits[i] == 0 || !alive[i]) continue;
    if (best < 0 || scores[i] * visits[best] > scores[best] * visits[i]) best = i;
  }
  return best < 0 ? 0 : best;
}

bool InPlayout() {
  return inPlayout;
}

RandomStream& PlayoutStream() {
  return playoutStream;
}

void PlayoutTurnEnded() {
  if (!inPlayout) return;
  if (players[0].life <= 0 || players[1].life <= 0 || --turnsLeft <= 0) EndPlayout();
}

void EndPlayout() {
  ReportAndLeave(ScoreForOwner());
}

long PlayoutsPlayed() {
  return playoutsPlayed;
}

long PlayoutMicroseconds() {
  return playoutMicros;
}
