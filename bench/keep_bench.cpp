// Figures of the kept games, with the real game binary. Never a timed test: figures, printed.
//
//   keep_bench soak N [JOBS] [FIRST_SEED]   N random sessions (hot-seat, and against the computer
//       every other one) each played whole, and again killed at a random moment (SIGKILL,
//       SIGHUP, SIGTERM, its input closed, or the terminal it plays on closed) and taken up
//       with --resume and the rest of its keys: the two must end with the same record (the same
//       items in the same order) and the same screen tail.
//   keep_bench cuts [SESSIONS] every cut of a few short recorded sessions taken up with --resume.
//   keep_bench resume [RUNS]   how long --resume takes on a 300-turn game.
//   keep_bench cost [RUNS]     the CPU a game takes with its record kept and with --no-record.
//
// The game binary is the vellumar beside this program. Sessions run in folders under /tmp.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/random.h"
#include "core/session_record.h"
#include "game/game_loop.h"
#include "solo/auto_pass.h"
#include "solo/solo.h"
#include "support/memory_console.h"
#include "support/soak_driver.h"

namespace {

std::string binary;  // the game

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

double Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Starts the game in folder with args, its input from a pipe (returned in *input) or from the
// file inputFile, its output into outputFile, its errors nowhere.
pid_t Start(const std::string& folder, const std::vector<std::string>& args, int* input,
            const std::string& inputFile, const std::string& outputFile) {
  int pipeFds[2] = {-1, -1};
  if (input != nullptr && pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in = input != nullptr ? pipeFds[0] : open(inputFile.c_str(), O_RDONLY);
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(none, 2);
    if (input != nullptr) close(pipeFds[1]);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (input != nullptr) {
    close(pipeFds[0]);
    *input = pipeFds[1];
  }
  return pid;
}

// Starts the game in folder with args on a new pseudo-terminal: its master in *master (keys in,
// screen out), its slave kept open in *slave to see what input waits.
pid_t StartOnTerminal(const std::string& folder, const std::vector<std::string>& args, int* master,
                      int* slave) {
  if (openpty(master, slave, nullptr, nullptr, nullptr) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(*master);
    if (chdir(folder.c_str()) != 0) _exit(126);
    login_tty(*slave);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  fcntl(*master, F_SETFL, O_NONBLOCK);
  return pid;
}

// Reads away what the game wrote on its terminal, so it never waits for room to write; the bytes
// read.
long Drain(int master) {
  char screen[4096];
  long total = 0;
  for (ssize_t got; (got = read(master, screen, sizeof screen)) > 0;) total += got;
  return total;
}

// The bytes pid's read calls have returned so far.
long BytesRead(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  std::string io = ReadFile(path);
  size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 7);
}

// Waits for pid at most seconds (then kills it); its status, 128 + a signal, or -1 when it hung.
int Wait(pid_t pid, double seconds) {
  double deadline = Now() + seconds;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(500);
  }
}

// Whether pid is blocked reading its standard input: it waits for a key.
bool WaitsForInput(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char text[128];
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  return std::strncmp(text, "0 0x0 ", 6) == 0;  // read(0, ...)
}

bool Exited(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::string stat = ReadFile(path);
  size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() &&
                          (stat[close + 2] == 'Z' || stat[close + 2] == 'X'));
}

long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// The keys of a person against the computer: the set-up, then answers drawn from what the
// game asks most (menus, numbers, the pause after a turn).
std::string ComputerGameKeys(uint64_t seed) {
  std::mt19937_64 draw(seed * 0x9E3779B97F4A7C15ull + 7);
  std::string keys = "yAnn\nx0\n1\n1\nyyn";
  const char* pieces[] = {"0", "0", "0", "0",   "0",   " ",   "\n",  "1",    "2", "3", "5",
                          "8", "9", "E", "1\n", "2\n", "3\n", "0\n", "17\n", "x", "y", "n"};
  int count = 150 + static_cast<int>(draw() % 400);
  for (int i = 0; i < count; ++i) keys += pieces[draw() % (sizeof pieces / sizeof pieces[0])];
  return keys;
}

// A record's items as the game reads them: the lines without their checks, every run of keys
// lines joined into one (so a line end that fell elsewhere in the text changes nothing), the
// image lines of a load joined likewise.
std::string Items(const std::string& record) {
  std::string items;
  std::string run;
  std::string runKind;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    std::string text = line.substr(0, line.rfind(' '));
    std::string kind = text.substr(0, text.find(' '));
    if (kind == "keys" || kind == "image") {
      if (kind != runKind && !run.empty()) items += runKind + " " + run + "\n";
      if (kind != runKind) run.clear();
      runKind = kind;
      run += text.substr(kind.size() + 1);
      continue;
    }
    if (!run.empty()) items += runKind + " " + run + "\n";
    run.clear();
    runKind.clear();
    items += text + "\n";
  }
  if (!run.empty()) items += runKind + " " + run + "\n";
  return items;
}

// The record's part a game taken up again keeps, as --resume reads it: file bytes, or -1.
long KeptOffset(const std::string& path) {
  Replay replay;
  char problem[kReplayProblemCapacity];
  if (!LoadReplay(path.c_str(), &replay, problem)) return -1;
  uint64_t keep = replay.keep;
  if (!LoadReplay(path.c_str(), &replay, problem, keep)) return -1;
  return static_cast<long>(replay.resumeOffset);
}

const char* const kWays[] = {"SIGKILL",      "SIGHUP",          "SIGTERM",
                             "input closed", "terminal closed", "not killed"};
constexpr int kWayCount = 5;
constexpr int kNotKilled = 5;

// One session: played whole, then killed and taken up. Empty when both end the same, else
// what differed.
std::string KillAndResume(uint64_t seed, const std::string& root, int* way) {
  std::string folder = root + "/s" + std::to_string(seed);
  std::filesystem::create_directories(folder + "/whole");
  std::filesystem::create_directories(folder + "/cut");
  std::filesystem::create_directories(folder + "/made");
  bool computer = seed % 2 == 1;
  std::mt19937_64 draw(seed ^ 0xC0FFEE);
  *way = static_cast<int>(draw() % kWayCount);
  bool onTerminal = *way == 4;
  std::string keys;
  if (computer) {
    keys = ComputerGameKeys(seed);
  } else {
    std::filesystem::current_path(folder + "/made");  // its deck files stay there
    keys = PlaySoakSession(seed, 1500).keys;
  }
  // A terminal edits what is typed: there the keys are printable ones and line ends.
  if (onTerminal) {
    for (char& key : keys) {
      if (key != '\n' &&
          (static_cast<unsigned char>(key) < 0x20 || static_cast<unsigned char>(key) > 0x7E))
        key = 'x';
    }
  }
  std::vector<std::string> args = {"--seed", std::to_string(seed), "--color=never"};
  if (computer) {
    args.push_back("--computer=1");
    args.push_back("--think=4");
  }
  args.push_back("--record");
  WriteFile(folder + "/keys", keys);

  std::vector<std::string> wholeArgs = args;
  wholeArgs.push_back("r.replay");
  pid_t whole =
      Start(folder + "/whole", wholeArgs, nullptr, folder + "/keys", folder + "/whole.out");
  if (Wait(whole, 120) < 0) return "the whole game hung";

  size_t killAt = keys.empty() ? 0 : draw() % keys.size();
  int delayMicros = static_cast<int>(draw() % 3) * static_cast<int>(draw() % 2000);
  std::vector<std::string> cutArgs = args;
  cutArgs.push_back("r.replay");
  int input = -1;
  int slave = -1;  // on a terminal: the game's side, to see the input that waits for it
  pid_t cut = onTerminal ? StartOnTerminal(folder + "/cut", cutArgs, &input, &slave)
                         : Start(folder + "/cut", cutArgs, &input, "", folder + "/cut.out");
  std::string record = folder + "/cut/r.replay";
  // Closing the input in a line would end that line early, which is no stop but an answer:
  // the input is closed only after a line end.
  if (*way == 3) {
    while (killAt < keys.size() && killAt > 0 && keys[killAt - 1] != '\n') ++killAt;
  }
  std::vector<long> sizes;  // the record's size as each key was typed
  size_t sent = 0;
  bool ended = false;
  for (size_t j = 0; j <= killAt && !ended; ++j) {
    // Every key sent is taken (the pipe is empty), and the game waits for the next at a read of
    // its own: the record then holds all it will hold before that key.
    double deadline = Now() + 60;
    for (;;) {
      int unread = 0;
      if (onTerminal) Drain(input);
      if (ioctl(onTerminal ? slave : input, FIONREAD, &unread) == 0 && unread == 0 &&
          WaitsForInput(cut))
        break;
      if (Exited(cut) || Now() > deadline) {
        ended = true;
        break;
      }
      usleep(50);
    }
    if (ended) break;
    sizes.push_back(FileSize(record));
    if (j == killAt) break;
    long readBefore = onTerminal ? BytesRead(cut) : 0;
    if (write(input, keys.data() + j, 1) != 1) ended = true;
    ++sent;
    // A terminal takes a key a moment after it is written: it is taken once a read returned it,
    // or (a line still being typed) once the terminal echoed it.
    if (onTerminal) {
      double patience = Now() + 10;
      while (BytesRead(cut) == readBefore && Drain(input) == 0 && Now() < patience) usleep(50);
    }
  }
  if (ended) *way = kNotKilled;  // the session ended before its moment came: nothing to kill
  if (!ended) {
    if (delayMicros > 0) usleep(static_cast<useconds_t>(delayMicros));
    if (*way == 3 || *way == 4) {  // the input closed, or the terminal: its master
      close(input);
      input = -1;
    } else {
      kill(cut, *way == 0 ? SIGKILL : *way == 1 ? SIGHUP : SIGTERM);
    }
  }
  if (input >= 0) close(input);
  if (Wait(cut, 60) < 0) return "the game to be killed hung";
  if (slave >= 0) close(slave);
  std::filesystem::copy_file(record, folder + "/killed.replay");  // as the kill left it
  long kept = KeptOffset(record);
  if (kept < 0) return "the cut record is refused";
  // The keys the record holds: those typed before the record last grew past them.
  size_t typed = 0;
  while (typed < sent && sizes[typed] < kept) ++typed;
  WriteFile(folder + "/rest", keys.substr(std::min(typed, keys.size())));
  {
    std::ofstream sizesFile(folder + "/sizes");
    for (size_t j = 0; j < sizes.size(); ++j) sizesFile << j << " " << sizes[j] << "\n";
    sizesFile << "kept " << kept << " typed " << typed << " sent " << sent << "\n";
  }
  pid_t resumed = Start(folder + "/cut", {"--resume=r.replay"}, nullptr, folder + "/rest",
                        folder + "/resumed.out");
  if (Wait(resumed, 120) < 0) return "the game taken up hung";

  std::string expected = ReadFile(folder + "/whole/r.replay");
  if (Items(ReadFile(record)) != Items(expected)) return "the records differ";
  std::string wholeScreen = ReadFile(folder + "/whole.out");
  std::string resumedScreen = ReadFile(folder + "/resumed.out");
  if (wholeScreen.size() < resumedScreen.size() ||
      wholeScreen.compare(wholeScreen.size() - resumedScreen.size(), resumedScreen.size(),
                          resumedScreen) != 0)
    return "the screen taken up is not the whole game's tail";
  std::filesystem::remove_all(folder);
  return "";
}

int Soak(long sessions, int jobs, uint64_t firstSeed) {
  char pattern[] = "/tmp/vellumar-keep-soak-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  std::string root = pattern;
  long done = 0, findings = 0, byWay[kWayCount + 1] = {0, 0, 0, 0, 0, 0};
  std::vector<pid_t> running;
  double started = Now();
  uint64_t next = firstSeed;
  auto reap = [&](bool block) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, block ? 0 : WNOHANG);
    if (pid <= 0) return false;
    running.erase(std::remove(running.begin(), running.end(), pid), running.end());
    ++done;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    if (code >= 10) {
      ++findings;
    } else if (code <= kNotKilled) {
      ++byWay[code];
    }
    return true;
  };
  while (next < firstSeed + static_cast<uint64_t>(sessions) || !running.empty()) {
    if (next < firstSeed + static_cast<uint64_t>(sessions) &&
        static_cast<int>(running.size()) < jobs) {
      uint64_t seed = next++;
      pid_t child = fork();
      if (child == 0) {
        int way = 0;
        std::string problem = KillAndResume(seed, root, &way);
        if (!problem.empty()) {
          std::printf("seed %llu (%s): %s; kept in %s/s%llu\n",
                      static_cast<unsigned long long>(seed), kWays[way], problem.c_str(),
                      root.c_str(), static_cast<unsigned long long>(seed));
          std::fflush(stdout);
          _exit(10 + way);
        }
        _exit(way);
      }
      running.push_back(child);
      continue;
    }
    reap(true);
  }
  std::printf(
      "kill-and-resume soak: %ld sessions (seeds %llu..%llu, every other one against the "
      "computer), %ld findings; of those that ended the same, killed by SIGKILL %ld, SIGHUP %ld, "
      "SIGTERM %ld, input closed %ld, terminal closed %ld, ended before their moment %ld; %.0f s "
      "with %d jobs\n",
      done, static_cast<unsigned long long>(firstSeed),
      static_cast<unsigned long long>(firstSeed + static_cast<uint64_t>(sessions) - 1), findings,
      byWay[0], byWay[1], byWay[2], byWay[3], byWay[4], byWay[5], Now() - started, jobs);
  if (findings == 0) std::filesystem::remove_all(root);
  return findings == 0 ? 0 : 1;
}

// Every cut of a few recorded sessions, at every byte, taken up with --resume and nothing more
// typed: each is taken up (then ends at the end of its input, status 1, its record still a
// prefix of the whole one) or refused with one line (status 2); none crashes or hangs.
int Cuts(int sessions) {
  char pattern[] = "/tmp/vellumar-keep-cuts-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  std::string folder = pattern;
  long taken = 0, refused = 0, wrong = 0;
  for (int session = 1; session <= sessions; ++session) {
    std::string keys = session % 2 == 1 ? ComputerGameKeys(static_cast<uint64_t>(session))
                                        : PlaySoakSession(static_cast<uint64_t>(session), 300).keys;
    keys = keys.substr(0, 300);
    WriteFile(folder + "/keys", keys);
    std::vector<std::string> args = {"--seed", std::to_string(session), "--color=never"};
    if (session % 2 == 1) {
      args.push_back("--computer=1");
      args.push_back("--think=4");
    }
    args.push_back("--record");
    args.push_back("whole.replay");
    std::filesystem::remove(folder + "/whole.replay");
    Wait(Start(folder, args, nullptr, folder + "/keys", "/dev/null"), 60);
    std::string whole = ReadFile(folder + "/whole.replay");
    Replay replay;
    char problem[kReplayProblemCapacity];
    if (!LoadReplay((folder + "/whole.replay").c_str(), &replay, problem)) return 2;
    std::string input(reinterpret_cast<const char*>(replay.input), replay.inputLength);
    WriteFile(folder + "/empty", "");
    for (size_t length = 0; length < whole.size(); ++length) {
      WriteFile(folder + "/cut.replay", whole.substr(0, length));
      pid_t pid = Start(folder, {"--resume=cut.replay"}, nullptr, folder + "/empty", "/dev/null");
      int status = Wait(pid, 30);
      if (status == 2) {
        ++refused;
        continue;
      }
      bool prefix = status == 1 && LoadReplay((folder + "/cut.replay").c_str(), &replay, problem) &&
                    input.compare(0, replay.inputLength,
                                  std::string(reinterpret_cast<const char*>(replay.input),
                                              replay.inputLength)) == 0;
      if (prefix) {
        ++taken;
      } else {
        ++wrong;
        std::printf("session %d cut at %zu: status %d\n", session, length, status);
      }
    }
  }
  std::printf(
      "every cut of %d recorded sessions: %ld taken up (their records still the session's), "
      "%ld refused with a line, %ld otherwise\n",
      sessions, taken, refused, wrong);
  std::filesystem::remove_all(folder);
  return wrong == 0 ? 0 : 1;
}

// ---- A long game ---------------------------------------------------------------------------
// Two people who never attack: every menu passed, every discard the first card in hand, the
// set-up kept as it comes. The game runs on until the input ends after kLongTurns turns.
constexpr int kLongTurns = 300;
std::string answer;
std::string typedKeys;  // every answer given so far
constexpr size_t kMostTyped = 1 << 20;
// The question being answered: the answer source forgets it before the keyboard is read, so it
// is kept here as the source is asked.
Question asked;
AnswerSource inner;
int KeepQuestion(bool line, uint8_t* out, int capacity) {
  asked = question;
  return inner(line, out, capacity);
}

size_t Refill(const char** input) {
  const Question& q = inner != nullptr ? asked : question;
  if (turnCounter - 1 > kLongTurns || typedKeys.size() > kMostTyped) return 0;
  switch (q.kind) {
    case QUESTION_TITLE:
    case QUESTION_KEEP_DECK:
    case QUESTION_SHUFFLE:
      answer = "y";
      break;
    case QUESTION_NAME:
      answer = q.player == 0 ? "Ann\n" : "Bob\n";
      break;
    case QUESTION_NEW_DECK:
      answer = "x";
      break;
    case QUESTION_PLAN_SIZE:
    case QUESTION_PLAN_COUNT:
      answer = "0\n";
      break;
    case QUESTION_COLOUR_COUNT:
      answer = "1\n";
      break;
    case QUESTION_COLOUR_CODE:
      answer = q.player == 0 ? "1\n" : "2\n";
      break;
    case QUESTION_MULLIGAN:
      answer = "n";
      break;
    case QUESTION_DISCARD: {
      int p = q.player;
      answer = "0\n";
      for (int c = 1; c <= kMaxCards; ++c) {
        if (players[p].zone[c] == ZONE_HAND) {
          answer = std::to_string(players[p].stats[c].number) + "\n";
          break;
        }
      }
      break;
    }
    case QUESTION_CONTINUE:
      answer = "\n";
      break;
    case QUESTION_PLAY_LAND:
    case QUESTION_TAP_LAND:
    case QUESTION_CAST_CREATURE:
    case QUESTION_CAST_SPELL:
    case QUESTION_SPELL_TARGET:
    case QUESTION_USE_SKILL:
    case QUESTION_SKILL_TARGET:
    case QUESTION_ATTACKER:
    case QUESTION_BLOCKER:
    case QUESTION_BLOCKED:
    case QUESTION_FIRST_BLOCKER:
      answer = "0\n";  // nothing
      break;
    case QUESTION_LISTING_PAUSE:
    case QUESTION_DECK_PAUSE:
      answer = " ";
      break;
    default:
      answer = "0";
      break;
  }
  typedKeys += answer;
  *input = answer.data();
  return answer.size();
}

// The keys a person who never attacks types in a whole game against the computer (think), the
// auto-pass in front of him: played here, as the game binary plays it with the same options.
std::string PassiveKeysAgainstComputer(uint64_t seed, int think) {
  typedKeys.clear();
  ResetGameState();
  SeedRandom(seed);
  StartSolo(KIND_HUMAN, KIND_COMPUTER, false, think, seed);
  StartPersonSide(KIND_HUMAN, KIND_COMPUTER, AUTO_PASS_DEFAULT, false);
  inner = ConAnswerSource();
  ConSetAnswerSource(KeepQuestion);
  ConsoleScript script;
  script.refill = Refill;
  RunOnMemoryConsole(script, [] { RunSession(); });
  inner = nullptr;
  return typedKeys;
}

// Records the long game into path and returns its keys.
std::string RecordLongGame(const std::string& path) {
  const char* options[] = {"--color=never"};
  RecordStart(path.c_str(), 3, options, 1);
  ResetGameState();
  SeedRandom(3);
  ConsoleScript script;
  script.refill = Refill;
  RunOnMemoryConsole(script, [] { RunSession(); });
  Replay replay;
  char problem[kReplayProblemCapacity];
  if (!LoadReplay(path.c_str(), &replay, problem)) return "";
  return std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ChildCpu() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int ResumeTime(int runs) {
  char pattern[] = "/tmp/vellumar-keep-resume-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  std::string folder = pattern;
  std::string keys = RecordLongGame(folder + "/long.replay");
  std::string file = ReadFile(folder + "/long.replay");
  long turns = 0;
  for (size_t at = file.find("\nturn "); at != std::string::npos; at = file.find("\nturn ", at + 1))
    ++turns;
  WriteFile(folder + "/empty", "");
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    double cpuBefore = ChildCpu();
    double before = Now();
    pid_t pid = Start(folder, {"--resume=long.replay"}, nullptr, folder + "/empty",
                      folder + "/resumed.out");
    Wait(pid, 60);
    walls.push_back((Now() - before) * 1000);
    cpus.push_back((ChildCpu() - cpuBefore) * 1000);
  }
  std::printf(
      "--resume of a %ld-turn game (%zu input bytes, a %zu-byte record): wall %.1f ms median "
      "(%.1f..%.1f), CPU %.1f ms median, over %d runs (the whole program: start, replay, the turn "
      "written, the end of input)\n",
      turns, keys.size(), file.size(), Median(walls), *std::min_element(walls.begin(), walls.end()),
      *std::max_element(walls.begin(), walls.end()), Median(cpus), runs);
  std::filesystem::remove_all(folder);
  return 0;
}

// CPU of the same games with the record kept (default) and with --no-record, interleaved.
int RecordCost(int runs) {
  char pattern[] = "/tmp/vellumar-keep-cost-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  std::string folder = pattern;
  std::string keys = RecordLongGame(folder + "/long.replay");
  WriteFile(folder + "/keys", keys);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  struct Game {
    const char* what;
    std::vector<std::string> args;
    std::string keysFile;
  };
  WriteFile(folder + "/easy-keys", PassiveKeysAgainstComputer(5, 16));
  WriteFile(folder + "/normal-keys", PassiveKeysAgainstComputer(5, 256));
  const Game games[] = {
      {"a 300-turn hot-seat game", {"--seed", "3", "--color=never"}, folder + "/keys"},
      {"a whole game against the computer (easy, think 16)",
       {"--seed", "5", "--color=never", "--computer=1", "--think=16"},
       folder + "/easy-keys"},
      {"a whole game against the computer (normal, think 256)",
       {"--seed", "5", "--color=never", "--computer=1", "--think=256"},
       folder + "/normal-keys"},
  };
  for (const Game& game : games) {
    std::vector<double> ratios, kept, none;
    for (int i = 0; i < runs; ++i) {
      double cpu[2];
      for (int recorded = 0; recorded < 2; ++recorded) {
        std::vector<std::string> args = game.args;
        if (recorded == 0) args.push_back("--no-record");
        double before = ChildCpu();
        pid_t pid = Start(folder, args, nullptr, game.keysFile, "/dev/null");
        Wait(pid, 300);
        cpu[recorded] = ChildCpu() - before;
      }
      none.push_back(cpu[0] * 1000);
      kept.push_back(cpu[1] * 1000);
      ratios.push_back(cpu[1] / cpu[0]);
      std::filesystem::remove_all(folder + "/state");
    }
    double mean = 0;
    for (double r : ratios) mean += r;
    mean /= static_cast<double>(ratios.size());
    double spread = 0;
    for (double r : ratios) spread += (r - mean) * (r - mean);
    double half = 1.96 * std::sqrt(spread / static_cast<double>(ratios.size() - 1)) /
                  std::sqrt(static_cast<double>(ratios.size()));
    std::printf(
        "%s: CPU %.1f ms kept, %.1f ms with --no-record (medians of %d runs each, interleaved); "
        "kept/none %.4f, 95%% interval %.4f..%.4f\n",
        game.what, Median(kept), Median(none), runs, mean, mean - half, mean + half);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  binary = self.substr(0, self.rfind('/')) + "/vellumar";
  std::string mode = argc > 1 ? argv[1] : "soak";
  if (mode == "soak") {
    long sessions = argc > 2 ? atol(argv[2]) : 200;
    int jobs = argc > 3 ? atoi(argv[3]) : 4;
    uint64_t first = argc > 4 ? strtoull(argv[4], nullptr, 10) : 1;
    return Soak(sessions, jobs, first);
  }
  if (mode == "cuts") return Cuts(argc > 2 ? atoi(argv[2]) : 4);
  if (mode == "resume") return ResumeTime(argc > 2 ? atoi(argv[2]) : 20);
  if (mode == "cost") return RecordCost(argc > 2 ? atoi(argv[2]) : 10);
  if (mode == "passive" && argc > 2) {  // a passive person's keys against the computer
    WriteFile(argv[2], PassiveKeysAgainstComputer(5, 16));
    return 0;
  }
  if (mode == "long" && argc > 2) {  // the long game's keys into a file, to look at it
    WriteFile(argv[2], RecordLongGame(std::string(argv[2]) + ".replay"));
    return 0;
  }
  std::fprintf(stderr, "usage: keep_bench soak N [JOBS] [SEED] | resume [RUNS] | cost [RUNS]\n");
  return 2;
}
