// Continuations in forked copies. A batch of copies runs at once, one per processor; each writes
// one small record (its number and its score) into a pipe shared by the batch and ends with
// _exit, so nothing of the parent's console is flushed twice. The records say which candidate
// each copy played, so the order in which copies end changes nothing.
#include "solo/search.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/console.h"
#include "core/session_record.h"
#include "core/game_state.h"

namespace {

constexpr int kMaxBatch = 16;     // copies alive at once
constexpr int kMaxCandidates = 128;
constexpr int kWinScore = 1000;   // a won game; a lost one scores 0
constexpr int kLifeWeight = 25;   // score per point of life ahead at the depth bound
constexpr int kBoundLow = 100;    // an unfinished game scores within these
constexpr int kBoundHigh = 900;

struct PlayoutRecord {
  uint16_t playout;
  uint16_t score;
};

bool inPlayout;
int playoutOwner;
int playoutIndex;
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

int ScoreForOwner() {
  int opponent = Opponent(playoutOwner);
  bool over = players[0].life <= 0 || players[1].life <= 0;
  if (over) {
    int winner = players[0].life <= 0 ? 1 : 0;  // as the winner line names him
    return winner == playoutOwner ? kWinScore : 0;
  }
  int lead = players[playoutOwner].life - players[opponent].life;
  int score = kWinScore / 2 + kLifeWeight * lead;
  return score < kBoundLow ? kBoundLow : (score > kBoundHigh ? kBoundHigh : score);
}

[[noreturn]] void ReportAndLeave(int score) {
  PlayoutRecord record{static_cast<uint16_t>(playoutIndex), static_cast<uint16_t>(score)};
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
  Redeal(owner, [](uint8_t zone) { return zone == ZONE_LIBRARY; }, stream);
  Redeal(Opponent(owner), [](uint8_t zone) { return zone == ZONE_LIBRARY || zone == ZONE_HAND; },
         stream);
}

int SearchCandidates(int owner, int count, int think, uint64_t seed) {
  if (count <= 1) return 0;
  if (count > kMaxCandidates) count = kMaxCandidates;
  int playouts = think < count ? count : think;
  long scores[kMaxCandidates] = {};
  int visits[kMaxCandidates] = {};
  long cpuBefore = ChildrenCpuMicros();
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // Takes in the records of the copies that have ended.
  auto collect = [&] {
    PlayoutRecord record;
    while (read(fds[0], &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
      if (record.playout >= playouts) continue;
      int candidate = record.playout % count;
      scores[candidate] += record.score;
      ++visits[candidate];
      ++playoutsPlayed;
    }
  };
  int batch = BatchSize();
  for (int first = 0; first < playouts; first += batch) {
    pid_t children[kMaxBatch];
    int started = 0;
    for (int i = first; i < playouts && i < first + batch; ++i) {
      pid_t child = fork();
      if (child == 0) {
        close(fds[0]);
        inPlayout = true;
        playoutOwner = owner;
        playoutIndex = i;
        reportFd = fds[1];
        turnsLeft = kPlayoutTurns;
        BecomeSilent();
        ConSetExitHook(LeaveOnShutdown);
        SeedStream(playoutStream, Mix(seed ^ Mix(static_cast<uint64_t>(i) + 1)));
        DealUnseenCards(owner, playoutStream);
        return i % count;
      }
      if (child < 0) break;  // no more copies now: what ran still counts
      children[started++] = child;
    }
    for (int i = 0; i < started; ++i) {
      int status;
      while (waitpid(children[i], &status, 0) < 0 && errno == EINTR) {
      }
    }
    collect();
    if (started == 0) break;
  }
  close(fds[1]);
  close(fds[0]);
  playoutMicros += ChildrenCpuMicros() - cpuBefore;
  int best = 0;
  for (int i = 1; i < count; ++i) {
    // best average: scores[i] / visits[i] > scores[best] / visits[best], without division
    if (visits[i] == 0) continue;
    if (visits[best] == 0 || scores[i] * visits[best] > scores[best] * visits[i]) best = i;
  }
  return best;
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
