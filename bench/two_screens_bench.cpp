// Figures of a game on two screens, never timed tests: the real game binary is run as a host and
// a joiner, and this program prints what it measured. Run as
//   vellumar_two_screens_bench [GAME] [--echo N] [--cpu N] [--games N] [--soak-seconds S]
//                              [--hostile N] [--hostile-in-game N] [--seed N] [--only LIST]
//                              [--keep DIR]
// GAME is the game binary (default: vellumar beside this program). LIST is a comma list of
// echo, echo-tcp, cpu, watchers, soak, hostile, flood, faults (faults only when named: it needs
// root for its network namespaces; --fault-games N, --fault-seconds S bound it). Mismatches of the
// rejoin soak are kept under DIR (default
// ./two-screens-mismatches).
//
//   echo     a key the menu does not know, typed at the joiner's pseudo-terminal, until the menu's
//            prompt is read back from it: median, p90, p99 in microseconds (goal: median 1 ms);
//            echo-tcp the same over loopback TCP
//   cpu      user+system CPU of a whole seeded game of passes, host and joiner on pipes, against
//            the same game hot-seat in one process, runs interleaved (goal: at most 1.2 times)
//   soak     games in which the joiner is killed while it waits for the host and a new one joins
//            with the same code and the same standard input; record, screens and deck files are
//            compared with the same seed's game never interrupted
//   hostile  connections that do not know the code or break the protocol, while the host waits
//            for its joiner and while player 0 is asked during the game; none may be welcomed
//
// A game of passes: every menu is answered '0', every pause by an empty line, a hand of more
// than 7 at DISCARD gives up the first card listed, a long listing's silent stop gets a key from
// the player whose phase it is, and from turn 30 the host quits with Q at player 0's menu (an
// empty 25-card library loses nothing, so a game of passes would never end by itself; were it to
// end, the host says '0' to another game). The answers are found once per seed by playing the
// game hot-seat and reading its questions; the same answers, split by player, then feed host and
// joiner on pipes, and the hot-seat game its whole script in one.
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sodium.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- What the game says and what the players type --------------------------------------------

constexpr char kMenuPrompt[] = "Choose Q,E,S,T,C, ,0..9 ->";
constexpr char kPausePrompt[] = "Please enter to continued...";
constexpr char kDiscardPrompt[] = " Choose discard No#";
constexpr char kPlayAgainPrompt[] = "Play Again? (Y/n)";
constexpr char kJoinCodeLine[] = "Join code: ";
constexpr char kHostEndedLine[] = "The host has ended the game.";
constexpr char kSeatGoneLine[] = "Player 1's terminal has gone";
constexpr char kSeatBackLine[] = "Player 1 has joined.";
constexpr char kPlayer0Name[] = "Ana";
constexpr char kPlayer1Name[] = "Bo";
constexpr char kTitleKey[] = "y";
constexpr char kPlayer0SetUp[] = "Ana\nx0\n1\n1\nyyn";
constexpr char kPlayer1SetUp[] = "Bo\nx0\n1\n3\nyyn";
constexpr char kPassKey[] = "0";
constexpr char kPauseLine[] = "\n";
constexpr char kNoMoreGames[] = "0";
constexpr char kQuitKey[] = "Q";
constexpr int kQuitExit = 1;         // what the game exits with after Q, on both sides
constexpr int kNoMoreGamesExit = 0;  // and after "no more games"
constexpr int kPassTurns = 30;       // turns of passes before the host quits
constexpr char kTurnHeader[] = "[Ana turn]";
constexpr char kListingKey[] = "0";  // any key but Y lets a long listing go on
constexpr char kUnknownMenuKey = 'x';

// One step of a set-up typed at a terminal: wait for the question, then type the answer.
struct TypedStep {
  const char* question;
  const char* answer;
};
constexpr TypedStep kHostTitleAndSetUp[] = {
    {"V-E-L-L-U-M-A-R", "y"},       {"name is", "Ana\n"},      {"new Deck ok?", "x"},
    {"How many card", "0\n"},       {"How many color", "1\n"}, {"Deck color 0", "1\n"},
    {"Deck ok? (Y/n) (S)ave", "y"}, {"Shuffle ok?", "y"},      {"muligan?", "n"},
};
constexpr TypedStep kJoinerSetUp[] = {
    {"name is", "Bo\n"},       {"new Deck ok?", "x"},   {"How many card", "0\n"},
    {"How many color", "1\n"}, {"Deck color 0", "3\n"}, {"Deck ok? (Y/n) (S)ave", "y"},
    {"Shuffle ok?", "y"},      {"muligan?", "n"},
};

// ---- Bounds and defaults ----------------------------------------------------------------------

constexpr int kDefaultEchoSamples = 2000;
constexpr int kDefaultCpuRuns = 20;
constexpr int kDefaultSoakGames = 1000;
constexpr int kDefaultSoakSeconds = 1200;
constexpr int kDefaultHostile = 10000;
constexpr int kDefaultHostileInGame = 2000;
constexpr uint64_t kDefaultBenchSeed = 1;
constexpr long kFirstGameSeed = 1000;  // soak game i plays seed kFirstGameSeed + i
constexpr long kCpuGameSeed = 7;
constexpr long kEchoGameSeed = 7;
constexpr long kHostileGameSeed = 11;
constexpr int kMaxAnswers = 50000;             // questions of one game before it is called stuck
constexpr int kGameTimeoutMs = 60000;          // one whole game, any mode
constexpr int kNetGameTimeoutMs = 900000;      // one whole game under network faults
constexpr int kByeWaitMs = 5000;               // a watcher's end after the host's
constexpr double kJoinedByMs = 2000;           // the joiner has joined by then, faults or not
constexpr long kInFlightSettleMicros = 50000;  // the delay line has seen what was sent by then
constexpr int kMostSeatRetries = 40;           // joiners told the seat is taken, one game
constexpr int kRetryJoinMs = 1000;
constexpr char kSeatTakenLine[] = "The seat is taken";
constexpr int kQuestionTimeoutMs = 10000;  // the game's silence before it is called stuck
constexpr int kJoinCodeTimeoutMs = 10000;  // the host's first lines
constexpr int kEchoSampleTimeoutMs = 2000;
constexpr int kSilenceMs = 20;  // no output this long: is the game reading?
constexpr int kMaxKillsPerGame = 3;
constexpr int kKillAttempts = 50;  // tries to find the joiner waiting, at one moment
constexpr int kKillRetryMicros = 200;
constexpr int kHostAloneMs = 1000;      // the host outliving its last joiner by this much
constexpr int kStopTimeoutMs = 500;     // a stopped joiner shows its state
constexpr int kPipeCapacity = 1 << 20;  // a whole script fits in the pipe
constexpr int kKeptMismatches = 50;     // games kept in full; the rest only counted
constexpr int kScreenTailLines = 6;     // last lines of a screen that must agree
constexpr int kPtyRows = 50;
constexpr int kPtyCols = 132;
constexpr long kSyscallPoll = 7;  // x86-64 numbers, read from /proc/PID/syscall
constexpr long kSyscallPpoll = 271;
constexpr long kSyscallRead = 0;

// The wire, as a hostile peer sees it.
constexpr uint8_t kTypeHello = 1;
constexpr uint8_t kTypeProof = 2;
constexpr uint8_t kTypeWelcome = 3;
constexpr uint8_t kTypeRefused = 4;
constexpr uint8_t kFirstUnknownType = 13;
constexpr int kFrameHeader = 3;
constexpr int kHelloPayload = 97;          // the version, the session nonce, two points
constexpr int kProofPayload = 90;          // kind, flags, point, proof, stream header
constexpr int kReplyWaitMs = 3000;         // a refusal or a close, after the peer stops
constexpr int kSilentDropBoundMs = 15000;  // the host drops a silent peer after 10 s
constexpr int kSilentPeers = 8;            // as many as the host serves handshakes at once
constexpr int kOverLimitPeers = 3;
constexpr int kRandomBytesMax = 1024;

// ---- Children: every one started is killed and reaped on every path ---------------------------

std::vector<pid_t> gChildren;  // started and not yet reaped
std::string gTempRoot;         // the bench's own folder under /tmp, removed at the end

long long NowMicros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepMicros(long micros) {
  timespec pause = {micros / 1000000, (micros % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

void Forget(pid_t pid) {
  gChildren.erase(std::remove(gChildren.begin(), gChildren.end(), pid), gChildren.end());
}

// Kills one child and waits for it; what it used is added to usage when given.
int KillAndReap(pid_t pid, rusage* usage = nullptr) {
  if (pid <= 0) return -1;
  kill(pid, SIGKILL);
  int status = 0;
  rusage used{};
  while (wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
  }
  if (usage) *usage = used;
  Forget(pid);
  return status;
}

void KillAllChildren() {
  std::vector<pid_t> left = gChildren;
  for (pid_t pid : left) KillAndReap(pid);
}

int RemoveEntry(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveEntry(path + "/" + name);
      }
      closedir(dir);
    }
    return rmdir(path.c_str());
  }
  return unlink(path.c_str());
}

std::vector<std::string> gNamespaces;  // network namespaces made and not yet removed

void CleanUp() {
  KillAllChildren();
  if (!gTempRoot.empty()) RemoveEntry(gTempRoot);
  gTempRoot.clear();
  for (const std::string& name : gNamespaces)
    if (std::system(("ip netns del " + name + " >/dev/null 2>&1").c_str()) != 0) continue;
  gNamespaces.clear();
}

void OnSignal(int) {
  // Only kill here; the children are reaped and the folder removed by the normal exit below.
  for (pid_t pid : gChildren) kill(pid, SIGKILL);
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  if (!gTempRoot.empty()) {
    const char* argv[] = {"rm", "-rf", gTempRoot.c_str(), nullptr};
    pid_t remover = fork();
    if (remover == 0) {
      execvp("rm", const_cast<char**>(argv));
      _exit(127);
    }
    if (remover > 0) waitpid(remover, nullptr, 0);
  }
  _exit(130);
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "two_screens_bench: %s\n", why.c_str());
  CleanUp();
  std::exit(2);
}

std::string MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot make " + path);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  if (!FileExists(from)) return;
  std::ofstream out(to, std::ios::binary);
  out << ReadFile(from);
}

bool WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t sent = write(fd, bytes, length);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

// A pipe already holding the whole script, its writing end closed, so the game reads the script
// and then the end of input; returns the reading end.
int ScriptPipe(const std::string& script) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
  if (fcntl(ends[1], F_SETPIPE_SZ, kPipeCapacity) < static_cast<int>(script.size()))
    Fail("a script does not fit in a pipe");
  if (!WriteAll(ends[1], script.data(), script.size())) Fail("cannot fill a script pipe");
  close(ends[1]);
  return ends[0];
}

// How one game process is started: its folder, its input, where its screen goes.
struct Launch {
  std::string folder;             // current directory of the child
  std::vector<std::string> args;  // after the program's path
  int input = -1;                 // becomes standard input (kept open by the caller)
  int output = -1;                // becomes standard output, or the screen file when -1
  std::string screenFile;         // standard output and error go here when output is -1
  std::string joinCode;           // VELLUMAR_JOIN_CODE when not empty
  std::string watchCode;          // VELLUMAR_WATCH_CODE when not empty
  std::string netns;              // the network namespace it runs in, when not empty
};

// Enters the network namespace name (in this thread, or in a child before exec).
bool EnterNamespace(const std::string& name) {
  int space = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (space < 0) return false;
  bool entered = setns(space, CLONE_NEWNET) == 0;
  close(space);
  return entered;
}

std::string gGame;  // the game binary

pid_t Start(const Launch& launch) {
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(launch.folder.c_str()) != 0) _exit(126);
    int output = launch.output;
    if (output < 0) output = open(launch.screenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(launch.input, 0);
    dup2(output, 1);
    dup2(output, 2);
    if (!launch.joinCode.empty()) setenv("VELLUMAR_JOIN_CODE", launch.joinCode.c_str(), 1);
    if (!launch.watchCode.empty()) setenv("VELLUMAR_WATCH_CODE", launch.watchCode.c_str(), 1);
    if (!launch.netns.empty() && !EnterNamespace(launch.netns)) _exit(125);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(gGame.c_str()));
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(gGame.c_str(), argv.data());
    _exit(127);
  }
  gChildren.push_back(pid);
  return pid;
}

// Waits for a child up to timeoutMs; false (the child still running) when the time runs out.
bool WaitExit(pid_t pid, int timeoutMs, int* status, rusage* usage) {
  long long deadline = NowMicros() + static_cast<long long>(timeoutMs) * 1000;
  for (;;) {
    pid_t done = wait4(pid, status, WNOHANG, usage);
    if (done == pid) {
      Forget(pid);
      return true;
    }
    if (NowMicros() > deadline) return false;
    SleepMicros(200);
  }
}

bool ExitedAs(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

double CpuSeconds(const rusage& used) {
  return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The host's join code, read from the first lines of its screen file.
std::string AwaitJoinCode(const std::string& screenFile) {
  long long deadline = NowMicros() + static_cast<long long>(kJoinCodeTimeoutMs) * 1000;
  while (NowMicros() < deadline) {
    std::string screen = ReadFile(screenFile);
    size_t at = screen.find(kJoinCodeLine);
    if (at != std::string::npos) {
      size_t end = screen.find_first_of("\r\n", at);
      if (end != std::string::npos) {
        at += strlen(kJoinCodeLine);
        return screen.substr(at, end - at);
      }
    }
    SleepMicros(1000);
  }
  Fail("the host wrote no join code in " + screenFile);
}

// ---- Statistics -------------------------------------------------------------------------------

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The nearest rank: the smallest value with at least fraction of the values at or below it.
  double rank = std::ceil(fraction * static_cast<double>(values.size()));
  size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return values[std::min(index, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The 95% Wilson interval of successes out of trials, in percent.
void Wilson(long successes, long trials, double* low, double* high) {
  if (trials == 0) {
    *low = *high = 0;
    return;
  }
  const double z = 1.959964;
  double n = static_cast<double>(trials);
  double p = static_cast<double>(successes) / n;
  double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  *low = 100 * std::max(0.0, centre - half);
  *high = 100 * std::min(1.0, centre + half);
}

std::string Rate(long successes, long trials) {
  double low, high;
  Wilson(successes, trials, &low, &high);
  char text[96];
  std::snprintf(text, sizeof text, "%ld/%ld = %.2f%% [95%% Wilson %.2f-%.2f]", successes, trials,
                trials ? 100.0 * static_cast<double>(successes) / static_cast<double>(trials) : 0,
                low, high);
  return text;
}

// ---- The answers of a game of passes ----------------------------------------------------------

// What each side types in one seeded game of passes.
struct Scripts {
  std::string hotSeat;       // everything, in the order the one-process game asks
  std::string host;          // the title, player 0's set-up and answers, the last "no more games"
  std::string joiner;        // player 1's set-up and answers
  int questions = 0;         // answers after the set-ups
  int discards = 0;          // of those, cards given up at DISCARD
  int listingStops = 0;      // of those, keys that let a long listing go on
  int exitCode = kQuitExit;  // what both sides exit with at the end
};

std::string TrimmedEnd(const std::string& text) {
  size_t end = text.find_last_not_of(" \r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool EndsWith(const std::string& text, const char* tail) {
  size_t length = strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The player (0 or 1) named just before marker in the last place marker is written, or -1.
int PlayerNamedBefore(const std::string& screen, const std::string& marker, char opening) {
  size_t at = screen.rfind(marker);
  if (at == std::string::npos) return -1;
  size_t start = screen.find_last_of(opening == ' ' ? " \n" : "[", at == 0 ? 0 : at - 1);
  std::string name = screen.substr(start + 1, at - start - 1);
  if (name == kPlayer0Name) return 0;
  if (name == kPlayer1Name) return 1;
  return -1;
}

// The first card number of the last hand listed: lines "  1 [  1]Land..." or "N/A  2 [  1]...".
int FirstCardOfLastHand(const std::string& screen) {
  size_t at = screen.rfind("[Hand]");
  if (at == std::string::npos) return -1;
  size_t line = screen.find('\n', at);
  if (line == std::string::npos) return -1;
  const char* text = screen.c_str() + line + 1;
  if (strncmp(text, "N/A", 3) == 0) text += 3;
  char* end = nullptr;
  long number = strtol(text, &end, 10);
  return end == text ? -1 : static_cast<int>(number);
}

// The number of the last turn header written ("[Ana turn]   12"), 0 before the first.
int TurnOf(const std::string& screen) {
  size_t at = screen.rfind(kTurnHeader);
  return at == std::string::npos ? 0 : atoi(screen.c_str() + at + strlen(kTurnHeader));
}

// True when the child is blocked reading its standard input, as /proc/PID/syscall shows.
bool ReadsStandardInput(pid_t pid) {
  std::string text = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  long call = -1;
  unsigned long fd = 1;
  return std::sscanf(text.c_str(), "%ld 0x%lx", &call, &fd) == 2 && call == kSyscallRead && fd == 0;
}

// Plays seed's game hot-seat, answering each question as it comes, and splits the answers by
// the player asked: a menu by the player named before "-MENU", a pause by the player whose turn
// ended, a discard by the player named before the question, another game by the host.
Scripts FindAnswers(long seed, const std::string& folder) {
  Scripts scripts;
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) Fail("pipe");
  Launch launch;
  launch.folder = folder;
  launch.args = {"--seed", std::to_string(seed), "--color=never"};
  launch.input = input[0];
  launch.output = output[1];
  pid_t game = Start(launch);
  close(input[0]);
  close(output[1]);
  scripts.host = std::string(kTitleKey) + kPlayer0SetUp;
  scripts.joiner = kPlayer1SetUp;
  scripts.hotSeat = scripts.host + scripts.joiner;
  if (!WriteAll(input[1], scripts.hotSeat.data(), scripts.hotSeat.size())) Fail("set-up write");

  std::string screen;     // all the game wrote
  size_t answeredAt = 0;  // screen's length when the last answer was typed
  bool ended = false;
  long long lastOutput = NowMicros();
  long long deadline = NowMicros() + static_cast<long long>(kGameTimeoutMs) * 1000;
  while (!ended && scripts.questions < kMaxAnswers && NowMicros() < deadline) {
    pollfd waiting = {output[0], POLLIN, 0};
    int ready = poll(&waiting, 1, kSilenceMs);
    bool silentStop = false;
    if (ready == 0) {
      // Blocked reading with nothing more in the pipe: the question has no prompt.
      silentStop =
          ReadsStandardInput(game) && screen.size() > answeredAt && poll(&waiting, 1, 0) == 0;
      if (!silentStop && NowMicros() - lastOutput > kQuestionTimeoutMs * 1000LL) break;
      if (!silentStop) continue;
    } else {
      char bytes[65536];
      ssize_t got = read(output[0], bytes, sizeof bytes);
      if (got <= 0) break;
      screen.append(bytes, static_cast<size_t>(got));
      lastOutput = NowMicros();
    }
    std::string fresh = TrimmedEnd(screen.substr(answeredAt));
    std::string answer;
    int player = -1;
    if (silentStop) {
      // A long listing waits for a key without a prompt; the player whose phase it is goes on.
      player = PlayerNamedBefore(screen, "-[", ' ');
      answer = kListingKey;
      ++scripts.listingStops;
    } else if (EndsWith(fresh, kMenuPrompt)) {
      player = PlayerNamedBefore(screen, "]-MENU", '[');
      answer = kPassKey;
      if (player == 0 && TurnOf(screen) >= kPassTurns) {
        answer = kQuitKey;
        ended = true;
      }
    } else if (EndsWith(fresh, kPausePrompt)) {
      player = PlayerNamedBefore(screen, "-[ENDING]", ' ');
      answer = kPauseLine;
    } else if (EndsWith(fresh, kDiscardPrompt)) {
      player = PlayerNamedBefore(screen, kDiscardPrompt, ' ');
      int card = FirstCardOfLastHand(screen);
      if (card < 0) break;
      answer = std::to_string(card) + "\n";
      ++scripts.discards;
    } else if (EndsWith(fresh, kPlayAgainPrompt)) {
      player = 0;
      answer = kNoMoreGames;
      scripts.exitCode = kNoMoreGamesExit;
      ended = true;
    } else {
      continue;  // the question is not written whole yet, or it is the set-up's
    }
    if (player < 0) break;
    (player == 0 ? scripts.host : scripts.joiner) += answer;
    scripts.hotSeat += answer;
    ++scripts.questions;
    answeredAt = screen.size();
    if (!WriteAll(input[1], answer.data(), answer.size())) break;
  }
  close(input[1]);
  int status = 0;
  rusage used;
  bool exited = WaitExit(game, kQuestionTimeoutMs, &status, &used);
  close(output[0]);
  if (!exited) KillAndReap(game);
  if (!ended || !exited || !ExitedAs(status, scripts.exitCode)) {
    std::string tail = screen.substr(screen.size() > 3000 ? screen.size() - 3000 : 0);
    Fail("seed " + std::to_string(seed) + ": the game of passes did not end as expected (" +
         std::to_string(scripts.questions) + " answers); last screen:\n" + tail);
  }
  return scripts;
}

// ---- Test hosts and network faults -------------------------------------------------------------

// Two network namespaces of this run's own joined by a veth pair, the host's at 10.201.N.1 and
// the joiner's at 10.201.N.2; an nftables table in the joiner's drops a share of the packets on
// the veth (loss) or all of them (a partition). Nothing leaves the machine.
struct TestHosts {
  std::string host, joiner, hostIp, link;
  bool ok = false;
};

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool Nft(const TestHosts& hosts, const std::string& command) {
  return Shell("ip netns exec " + hosts.joiner + " nft " + command);
}

TestHosts MakeTestHosts(int index) {
  TestHosts hosts;
  std::string id = std::to_string(getpid()) + "-" + std::to_string(index);
  hosts.host = "vlmb-h" + id;
  hosts.joiner = "vlmb-j" + id;
  std::string prefix = "10.201." + std::to_string((getpid() + index) % 250) + ".";
  hosts.hostIp = prefix + "1";
  std::string hostLink = "vbh" + std::to_string(getpid() % 100000) + std::to_string(index);
  hosts.link = "vbj" + std::to_string(getpid() % 100000) + std::to_string(index);
  const std::string steps[] = {
      "ip netns add " + hosts.host,
      "ip netns add " + hosts.joiner,
      "ip link add " + hostLink + " netns " + hosts.host + " type veth peer name " + hosts.link +
          " netns " + hosts.joiner,
      "ip -n " + hosts.host + " addr add " + prefix + "1/24 dev " + hostLink,
      "ip -n " + hosts.joiner + " addr add " + prefix + "2/24 dev " + hosts.link,
      "ip -n " + hosts.host + " link set " + hostLink + " up",
      "ip -n " + hosts.joiner + " link set " + hosts.link + " up",
      "ip -n " + hosts.host + " link set lo up",
      "ip -n " + hosts.joiner + " link set lo up",
  };
  gNamespaces = {hosts.host, hosts.joiner};
  for (const std::string& step : steps)
    if (!Shell(step)) return hosts;
  hosts.ok = Nft(hosts, "add table inet vellumar");
  for (const char* chain : {"lossin", "lossout", "cutin", "cutout"}) {
    bool in = std::string(chain).substr(std::string(chain).size() - 2) == "in";
    std::string hook = in ? "input" : "output";
    hosts.ok = hosts.ok &&
               Nft(hosts, "'add chain inet vellumar " + std::string(chain) +
                              " { type filter hook " + hook + " priority 0; policy accept; }'");
  }
  return hosts;
}

void DropTestHosts(const TestHosts& hosts) {
  Shell("ip netns del " + hosts.host);
  Shell("ip netns del " + hosts.joiner);
  gNamespaces.clear();
}

// Drops permille of the packets each way on the joiner's link (0: none).
bool SetLoss(const TestHosts& hosts, int permille) {
  bool done = Nft(hosts, "flush chain inet vellumar lossin") &&
              Nft(hosts, "flush chain inet vellumar lossout");
  if (permille == 0 || !done) return done;
  std::string share = " numgen random mod 1000 < " + std::to_string(permille) + " drop";
  return Nft(hosts, "'add rule inet vellumar lossin iifname " + hosts.link + share + "'") &&
         Nft(hosts, "'add rule inet vellumar lossout oifname " + hosts.link + share + "'");
}

// Cuts the joiner's link both ways, or lets it pass again.
bool SetPartition(const TestHosts& hosts, bool cut) {
  if (!cut)
    return Nft(hosts, "flush chain inet vellumar cutin") &&
           Nft(hosts, "flush chain inet vellumar cutout");
  return Nft(hosts, "add rule inet vellumar cutin iifname " + hosts.link + " drop") &&
         Nft(hosts, "add rule inet vellumar cutout oifname " + hosts.link + " drop");
}

// A delay line for the joiner, in its namespace: it listens on that namespace's loopback, and
// what each side sends reaches the other delayMs later, in order. A host side that dies (seen by
// the keep-alive, as the game's own sockets see it) closes the joiner's side too.
struct DelayLine {
  std::string joinerSpace, hostAddress;  // where it runs, where the host listens
  int delayMs = 0;
  std::atomic<int> port{0};
  std::atomic<long> inFlight{0};  // bytes from the joiner not yet acknowledged by the host
  std::atomic<bool> stop{false};
  std::thread thread;
};

void KeepAliveLike(int fd) {
  int on = 1, idle = 5, gap = 2, probes = 4;
  unsigned int unacked = 14000;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &gap, sizeof gap);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacked, sizeof unacked);
}

sockaddr_in Ipv4(const std::string& address) {
  sockaddr_in to{};
  size_t colon = address.rfind(':');
  to.sin_family = AF_INET;
  inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  return to;
}

void RunDelayLine(DelayLine* line) {
  if (!EnterNamespace(line->joinerSpace)) {
    line->port = -1;
    return;
  }
  int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in here = Ipv4("127.0.0.1:0");
  socklen_t size = sizeof here;
  if (bind(listening, reinterpret_cast<sockaddr*>(&here), size) != 0 || listen(listening, 4) != 0) {
    line->port = -1;
    return;
  }
  getsockname(listening, reinterpret_cast<sockaddr*>(&here), &size);
  line->port = ntohs(here.sin_port);
  // One joiner's connection and the host's for it, with the bytes on their way to each. An end
  // that closes has what it sent delivered first, as a closed socket's are, then the pair goes.
  struct Pair {
    int ends[2] = {-1, -1};  // the joiner's, the host's
    bool open[2] = {true, true};
    std::deque<std::pair<long long, std::string>> queued[2];  // bytes for end i, and when due
  };
  std::vector<Pair> pairs;
  auto closePair = [](Pair& pair) {
    for (int& fd : pair.ends) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  };
  while (!line->stop) {
    long long now = NowMicros();
    int waitMs = 20;
    std::vector<pollfd> fds = {{listening, POLLIN, 0}};
    for (Pair& pair : pairs) {
      for (int i = 0; i < 2; ++i) {
        fds.push_back({pair.open[i] ? pair.ends[i] : -1, POLLIN, 0});
        if (!pair.queued[i].empty())
          waitMs = std::min<int>(waitMs, static_cast<int>(std::max<long long>(
                                             0, (pair.queued[i].front().first - now) / 1000)));
      }
    }
    poll(fds.data(), fds.size(), waitMs);
    if ((fds[0].revents & POLLIN) != 0) {  // the joiner joins (again): a fresh pair
      Pair pair;
      pair.ends[0] = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      pair.ends[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      KeepAliveLike(pair.ends[1]);
      sockaddr_in to = Ipv4(line->hostAddress);
      if (pair.ends[0] >= 0 &&
          connect(pair.ends[1], reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        pairs.push_back(std::move(pair));
      } else {
        closePair(pair);
      }
    }
    for (size_t p = 0; p < pairs.size() && 1 + 2 * p + 1 < fds.size(); ++p) {
      Pair& pair = pairs[p];
      for (int from = 0; from < 2; ++from) {
        if (!pair.open[from] || fds[1 + 2 * p + from].revents == 0) continue;
        char bytes[65536];
        ssize_t got = recv(pair.ends[from], bytes, sizeof bytes, 0);
        if (got <= 0) {
          pair.open[from] = false;
          continue;
        }
        long long due = NowMicros() + static_cast<long long>(line->delayMs) * 1000;
        pair.queued[1 - from].push_back({due, std::string(bytes, static_cast<size_t>(got))});
      }
    }
    now = NowMicros();
    for (Pair& pair : pairs) {
      for (int to = 0; to < 2; ++to) {
        while (pair.ends[to] >= 0 && !pair.queued[to].empty() &&
               pair.queued[to].front().first <= now) {
          const std::string& bytes = pair.queued[to].front().second;
          if (!WriteAll(pair.ends[to], bytes.data(), bytes.size())) {
            pair.open[to] = false;
            pair.queued[to].clear();
            break;
          }
          pair.queued[to].pop_front();
        }
      }
      // A side that closed, with all it sent delivered: the pair goes.
      bool drained =
          (!pair.open[0] && pair.queued[1].empty()) || (!pair.open[1] && pair.queued[0].empty());
      if (drained) closePair(pair);
    }
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const Pair& pair) { return pair.ends[0] < 0; }),
                pairs.end());
    long held = 0;
    for (const Pair& pair : pairs) {
      for (const auto& piece : pair.queued[1]) held += static_cast<long>(piece.second.size());
      int unacknowledged = 0;
      if (pair.ends[1] >= 0 && ioctl(pair.ends[1], TIOCOUTQ, &unacknowledged) == 0)
        held += unacknowledged;
    }
    line->inFlight = held;
  }
  for (Pair& pair : pairs) closePair(pair);
  close(listening);
}

// The faults of one game over TCP between test hosts: loss for the whole game, a partition at
// a moment, a delay line for the joiner, watchers killed at moments and started again.
struct NetFaults {
  const TestHosts* hosts = nullptr;  // none: this machine's loopback, with no faults
  int watchers = 1;                  // watching from the start
  int lossPermille = 0;
  double partitionAtMs = -1, partitionMs = 0;
  int delayMs = 0;
  std::vector<double> watcherKillAtMs;
  // What happened.
  bool partitioned = false, healed = false;
  int watchersStarted = 0, watchersEndedWell = 0, watchersKilled = 0;
};

// ---- Scripted games on pipes ------------------------------------------------------------------

// One game's processes and what they left.
struct Played {
  bool finished = false;  // both exited in time
  int hostStatus = 0;
  int joinerStatus = 0;  // of the last joiner
  rusage hostUsage{};
  rusage joinerUsage{};      // of the last joiner
  double wallMs = 0;         // from the host's start to the last exit
  int kills = 0;             // joiners killed while they waited for the host
  int skippedKills = 0;      // kill moments at which the joiner was not waiting
  int seatTakenRetries = 0;  // joiners started again after "the seat is taken"
};

// The socket's path for a game in folder (kept short: a Unix socket's path is limited).
std::string SocketIn(const std::string& folder) {
  return folder + "/s";
}

// Reads the first number of /proc/PID/syscall: the system call the stopped process is in.
long SyscallOf(pid_t pid) {
  std::string text = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return -1;
  return strtol(text.c_str(), nullptr, 10);
}

char StateOf(pid_t pid) {
  std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

// Stops the joiner and kills it only if it was blocked in poll/ppoll (waiting for the host, so
// holding no key it has read and not sent); otherwise lets it go on. True when it was killed.
bool KillIfWaiting(pid_t joiner, rusage* usage, const std::atomic<long>* inFlight = nullptr) {
  if (kill(joiner, SIGSTOP) != 0) return false;
  long long deadline = NowMicros() + static_cast<long long>(kStopTimeoutMs) * 1000;
  char state = StateOf(joiner);
  while (state != 'T' && state != 't' && state != 'Z' && state != '?' && NowMicros() < deadline) {
    SleepMicros(50);
    state = StateOf(joiner);
  }
  long call = (state == 'T' || state == 't') ? SyscallOf(joiner) : -1;
  // Over a network, sent is not yet delivered: an answer still on its way to the host (in the
  // delay line or unacknowledged on its link) would die with the joiner, whose stand-in reads
  // on from the same input; a person would type it again, the script cannot. Not then.
  if (inFlight != nullptr && (call == kSyscallPoll || call == kSyscallPpoll)) {
    SleepMicros(kInFlightSettleMicros);
    if (inFlight->load() != 0) call = -1;
  }
  if (call == kSyscallPoll || call == kSyscallPpoll) {
    KillAndReap(joiner, usage);
    return true;
  }
  kill(joiner, SIGCONT);
  return false;
}

// Plays one game: host in folder/host (recording when record is set), joiner in folder/joiner,
// both reading their scripts from pipes. killAtMs are moments (from the start) at which the
// joiner is killed if it waits for the host, and a new one started on the same input.
// Whether a joiner's screen ends while it joins again: its last line about the connection is
// that it was lost, with no "Joined again." after it.
bool IsRejoining(const std::string& screen) {
  size_t lost = screen.rfind("The connection to the host was lost");
  if (lost == std::string::npos) return false;
  return screen.find("Joined again.", lost) == std::string::npos;
}

// With net, over TCP between its test hosts, under its faults, with watchers.
Played PlayOnPipes(const Scripts& scripts, long seed, const std::string& folder, bool record,
                   std::vector<double> killAtMs = {}, NetFaults* net = nullptr) {
  Played played;
  std::string hostFolder = MakeFolder(folder + "/host");
  std::string joinerFolder = MakeFolder(folder + "/joiner");
  int hostInput = ScriptPipe(scripts.host);
  int joinerInput = ScriptPipe(scripts.joiner);
  Launch host;
  host.folder = hostFolder;
  const TestHosts* hosts = net != nullptr ? net->hosts : nullptr;
  std::string listenAt = net == nullptr     ? SocketIn(folder)
                         : hosts != nullptr ? hosts->hostIp + ":0"
                                            : ":0";
  host.args = {"--host=" + listenAt, "--seed", std::to_string(seed), "--color=never"};
  if (hosts != nullptr) host.netns = hosts->host;
  if (record) {
    host.args.push_back("--record");
    host.args.push_back("record.txt");
  }
  host.input = hostInput;
  host.screenFile = hostFolder + "/screen.txt";
  long long started = NowMicros();
  pid_t hostPid = Start(host);
  Launch joiner;
  joiner.folder = joinerFolder;
  joiner.args = {"--join=" + SocketIn(folder)};
  joiner.input = joinerInput;
  joiner.joinCode = AwaitJoinCode(host.screenFile);
  DelayLine delay;
  Launch watcher;
  std::vector<pid_t> watchers;
  int watcherInput = -1;
  auto startWatcher = [&]() {
    ++net->watchersStarted;
    watcher.screenFile = joinerFolder + "/watcher" + std::to_string(net->watchersStarted) + ".txt";
    watchers.push_back(Start(watcher));
  };
  if (net != nullptr) {
    std::string screen = ReadFile(host.screenFile);
    size_t at = screen.find("Join with: vellumar --join=");
    std::string address = at == std::string::npos ? "" : screen.substr(at + 27);
    address = address.substr(0, address.find_first_of("\r\n"));
    if (hosts != nullptr) joiner.netns = hosts->joiner;
    joiner.args = {"--join=" + address};
    // Between test hosts the joiner always goes through the delay line (of 0 ms, maybe), which
    // sees what is on its way to the host.
    if (hosts != nullptr) {
      delay.joinerSpace = hosts->joiner;
      delay.hostAddress = address;
      delay.delayMs = net->delayMs;
      delay.thread = std::thread(RunDelayLine, &delay);
      while (delay.port == 0) SleepMicros(1000);
      if (delay.port < 0) Fail("the delay line cannot listen in the joiner's namespace");
      joiner.args = {"--join=127.0.0.1:" + std::to_string(delay.port.load())};
    }
    if (hosts != nullptr) SetLoss(*hosts, net->lossPermille);
    watcherInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    watcher.folder = joinerFolder;
    watcher.input = watcherInput;
    if (hosts != nullptr) watcher.netns = hosts->joiner;
    watcher.args = {"--watch=" + address, "--color=never"};
    at = screen.find("Watch code: ");
    watcher.watchCode = at == std::string::npos ? "" : screen.substr(at + 12, 19);
    for (int each = 0; each < net->watchers; ++each) startWatcher();
    // The game waits for nobody, watchers included: they are all in before it starts.
    std::string watching = "Watchers now: " + std::to_string(net->watchers) + ".";
    long long until = NowMicros() + static_cast<long long>(kJoinCodeTimeoutMs) * 1000;
    while (net->watchers > 0 && ReadFile(host.screenFile).find(watching) == std::string::npos &&
           NowMicros() < until)
      SleepMicros(1000);
    std::sort(net->watcherKillAtMs.begin(), net->watcherKillAtMs.end());
  }
  size_t nextWatcherKill = 0;
  int incarnation = 0;
  auto startJoiner = [&]() {
    ++incarnation;
    joiner.screenFile = joinerFolder + "/screen" + std::to_string(incarnation) + ".txt";
    return Start(joiner);
  };
  pid_t joinerPid = startJoiner();
  std::sort(killAtMs.begin(), killAtMs.end());
  size_t nextKill = 0;
  bool hostDone = false, joinerDone = false;
  long long joinerEnded = 0;
  long long deadline =
      started + static_cast<long long>(net != nullptr ? kNetGameTimeoutMs : kGameTimeoutMs) * 1000;
  while ((!hostDone || !joinerDone) && NowMicros() < deadline) {
    if (net != nullptr) {
      double nowMs = static_cast<double>(NowMicros() - started) / 1000;
      if (hosts != nullptr && !net->partitioned && net->partitionAtMs >= 0 &&
          nowMs >= net->partitionAtMs)
        net->partitioned = SetPartition(*hosts, true) || true;
      if (net->partitioned && !net->healed && nowMs >= net->partitionAtMs + net->partitionMs)
        net->healed = SetPartition(*hosts, false);
      if (!hostDone && nextWatcherKill < net->watcherKillAtMs.size() &&
          nowMs >= net->watcherKillAtMs[nextWatcherKill]) {
        ++nextWatcherKill;
        KillAndReap(watchers.back());
        ++net->watchersKilled;
        startWatcher();
      }
    }
    if (!hostDone && wait4(hostPid, &played.hostStatus, WNOHANG, &played.hostUsage) == hostPid) {
      hostDone = true;
      Forget(hostPid);
    }
    if (!joinerDone &&
        wait4(joinerPid, &played.joinerStatus, WNOHANG, &played.joinerUsage) == joinerPid) {
      joinerDone = true;
      joinerEnded = NowMicros();
      Forget(joinerPid);
    }
    // A joiner started again while the host still holds the seat for the lost connection (it
    // sees a dead link within 15 s) is told the seat is taken: as a person would, it is started
    // again a moment later.
    if (net != nullptr && joinerDone && !hostDone && played.seatTakenRetries < kMostSeatRetries &&
        NowMicros() - joinerEnded > kRetryJoinMs * 1000LL &&
        ReadFile(joiner.screenFile).find(kSeatTakenLine) != std::string::npos) {
      ++played.seatTakenRetries;
      joinerPid = startJoiner();
      joinerDone = false;
      continue;
    }
    // A host left waiting for a joiner that ended by itself waits for good: the game is lost.
    if (joinerDone && !hostDone && NowMicros() - joinerEnded > kHostAloneMs * 1000LL &&
        (net == nullptr || ReadFile(joiner.screenFile).find(kSeatTakenLine) == std::string::npos))
      break;
    double elapsedMs = static_cast<double>(NowMicros() - started) / 1000;
    if (!hostDone && !joinerDone && nextKill < killAtMs.size() && elapsedMs >= killAtMs[nextKill]) {
      ++nextKill;
      rusage gone;
      bool killed = false;
      // A joiner joining again holds the answer it gave on the lost connection, to give it again
      // when asked again: killed then, that answer would go with it (a person would type it
      // again; the script cannot).
      bool rejoining = hosts != nullptr && IsRejoining(ReadFile(joiner.screenFile));
      for (int attempt = 0; attempt < kKillAttempts && !killed && !rejoining; ++attempt) {
        killed = KillIfWaiting(joinerPid, &gone, hosts != nullptr ? &delay.inFlight : nullptr);
        if (!killed) SleepMicros(kKillRetryMicros);
      }
      if (killed) {
        ++played.kills;
        joinerPid = startJoiner();
      } else {
        ++played.skippedKills;
      }
    }
    SleepMicros(100);
  }
  played.wallMs = static_cast<double>(NowMicros() - started) / 1000;
  played.finished = hostDone && joinerDone;
  if (!hostDone) played.hostStatus = KillAndReap(hostPid, &played.hostUsage);
  if (!joinerDone) played.joinerStatus = KillAndReap(joinerPid, &played.joinerUsage);
  if (net != nullptr) {
    if (net->partitioned && !net->healed) net->healed = SetPartition(*hosts, false);
    // The watchers still there end with the host's goodbye; the killed ones were reaped.
    for (pid_t each : watchers) {
      int status = 0;
      if (std::find(gChildren.begin(), gChildren.end(), each) == gChildren.end()) continue;
      if (WaitExit(each, kByeWaitMs, &status, nullptr) && ExitedAs(status, 0))
        ++net->watchersEndedWell;
      else
        KillAndReap(each);
    }
    close(watcherInput);
    delay.stop = true;
    if (delay.thread.joinable()) delay.thread.join();
    if (hosts != nullptr) SetLoss(*hosts, 0);
  }
  close(hostInput);
  close(joinerInput);
  unlink(SocketIn(folder).c_str());
  return played;
}

// ---- 1. Echo round trip on pseudo-terminals ---------------------------------------------------

// A game process on a pseudo-terminal, and everything it has written there.
struct Terminal {
  pid_t pid = -1;
  int master = -1;
  std::string screen;
  size_t mark = 0;  // where the part of the screen being waited on starts
};

Terminal StartOnTerminal(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& joinCode) {
  Terminal term;
  winsize size = {kPtyRows, kPtyCols, 0, 0};
  int slave = -1;
  if (openpty(&term.master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
  fcntl(term.master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(folder.c_str()) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (!joinCode.empty()) setenv("VELLUMAR_JOIN_CODE", joinCode.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(gGame.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(gGame.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  gChildren.push_back(pid);
  term.pid = pid;
  return term;
}

// Reads whatever both terminals have written, waiting up to timeoutMs for the first bytes.
void Drain(Terminal* terms[], int count, int timeoutMs) {
  pollfd waiting[2];
  for (int i = 0; i < count; ++i) waiting[i] = {terms[i]->master, POLLIN, 0};
  if (poll(waiting, static_cast<nfds_t>(count), timeoutMs) <= 0) return;
  for (int i = 0; i < count; ++i) {
    if (!(waiting[i].revents & (POLLIN | POLLHUP))) continue;
    char bytes[65536];
    ssize_t got = read(terms[i]->master, bytes, sizeof bytes);
    if (got > 0) terms[i]->screen.append(bytes, static_cast<size_t>(got));
  }
}

// Waits until text appears in which's screen after its mark, keeping both terminals drained.
bool AwaitText(Terminal* terms[], int count, int which, const std::string& text, int timeoutMs) {
  long long deadline = NowMicros() + static_cast<long long>(timeoutMs) * 1000;
  Terminal& term = *terms[which];
  while (term.screen.find(text, term.mark) == std::string::npos) {
    if (NowMicros() > deadline) return false;
    Drain(terms, count, 5);
  }
  return true;
}

void TypeAt(Terminal& term, const std::string& keys) {
  term.mark = term.screen.size();
  if (!WriteAll(term.master, keys.data(), keys.size())) Fail("cannot type at a terminal");
}

template <size_t N>
void TypeSteps(Terminal* terms[], int count, int which, const TypedStep (&steps)[N]) {
  for (const TypedStep& step : steps) {
    if (!AwaitText(terms, count, which, step.question, kQuestionTimeoutMs))
      Fail(std::string("no question \"") + step.question + "\" on a terminal; it shows:\n" +
           terms[which]->screen.substr(
               terms[which]->screen.size() > 800 ? terms[which]->screen.size() - 800 : 0));
    TypeAt(*terms[which], step.answer);
  }
}

// What follows label on a screen, up to the line's end ("" when it is not there).
std::string ShownAfter(const std::string& screen, const char* label) {
  size_t at = screen.find(label);
  if (at == std::string::npos) return "";
  at += strlen(label);
  return screen.substr(at, screen.find_first_of("\r\n", at) - at);
}

// The echo over a Unix socket in a folder of the run, or over loopback TCP (tcp).
void MeasureEcho(int samples, const std::string& root, bool tcp) {
  std::printf("1. Echo round trip at the joiner's terminal, over %s\n",
              tcp ? "loopback TCP" : "a Unix socket");
  std::string folder = MakeFolder(root + (tcp ? "/echo-tcp" : "/echo"));
  std::string hostFolder = MakeFolder(folder + "/host");
  std::string joinerFolder = MakeFolder(folder + "/joiner");
  std::string listenAt = tcp ? ":0" : SocketIn(folder);
  Terminal host = StartOnTerminal(
      hostFolder, {"--host=" + listenAt, "--seed", std::to_string(kEchoGameSeed), "--color=never"},
      "");
  Terminal* alone[] = {&host};
  if (!AwaitText(alone, 1, 0, "Waiting for player 1", kJoinCodeTimeoutMs))
    Fail("the host on a terminal wrote no join code");
  std::string code = ShownAfter(host.screen, kJoinCodeLine);
  std::string address = ShownAfter(host.screen, "Join with: vellumar --join=");
  if (address.empty()) address = listenAt;
  Terminal joiner = StartOnTerminal(joinerFolder, {"--join=" + address}, code);
  Terminal* both[] = {&host, &joiner};
  TypeSteps(both, 2, 0, kHostTitleAndSetUp);
  TypeSteps(both, 2, 1, kJoinerSetUp);
  // Player 0's first menu at the host: pass, and the menu goes to player 1 at the joiner.
  if (!AwaitText(both, 2, 0, kMenuPrompt, kQuestionTimeoutMs)) Fail("no menu at the host");
  joiner.mark = joiner.screen.size();
  TypeAt(host, kPassKey);
  if (!AwaitText(both, 2, 1, std::string("[") + kPlayer1Name + "]-MENU", kQuestionTimeoutMs) ||
      !AwaitText(both, 2, 1, kMenuPrompt, kQuestionTimeoutMs))
    Fail("no menu of player 1 at the joiner");
  Drain(both, 2, 50);

  std::vector<double> micros;
  int lost = 0;
  const std::string unknownKey(1, kUnknownMenuKey);
  for (int i = 0; i < samples; ++i) {
    joiner.mark = joiner.screen.size();
    long long sent = NowMicros();
    if (!WriteAll(joiner.master, unknownKey.data(), 1)) Fail("cannot type at the joiner");
    long long deadline = sent + static_cast<long long>(kEchoSampleTimeoutMs) * 1000;
    bool seen = false;
    while (!seen && NowMicros() < deadline) {
      Drain(both, 2, 1);
      seen = joiner.screen.find(kMenuPrompt, joiner.mark) != std::string::npos;
    }
    if (!seen) {
      ++lost;
      continue;
    }
    micros.push_back(static_cast<double>(NowMicros() - sent));
    // Whatever else the redraw writes after the prompt is read before the next key.
    Drain(both, 2, 0);
  }
  KillAndReap(joiner.pid);
  KillAndReap(host.pid);
  close(joiner.master);
  close(host.master);
  std::printf(
      "   how: host and joiner each on a pseudo-terminal (openpty, %dx%d); at player 1's menu the "
      "key '%c'\n"
      "   (not in the menu) is written to the joiner's terminal; the time runs until \"%s\"\n"
      "   has been read again from it (the host's terminal drained meanwhile); one key at a time\n",
      kPtyCols, kPtyRows, kUnknownMenuKey, kMenuPrompt);
  std::printf("   samples %zu (%d without the prompt in %d ms)\n", micros.size(), lost,
              kEchoSampleTimeoutMs);
  std::printf("   median %.0f us   p90 %.0f us   p99 %.0f us   min %.0f us   max %.0f us\n",
              Median(micros), Percentile(micros, 0.90), Percentile(micros, 0.99),
              Percentile(micros, 0.0), Percentile(micros, 1.0));
  std::printf("   goal: median at most 1000 us: %s\n\n",
              !micros.empty() && Median(micros) <= 1000 ? "met" : "MISSED");
}

// ---- 2. CPU of two screens against hot-seat ---------------------------------------------------

void MeasureCpu(int runs, const std::string& root) {
  std::printf("2. CPU of one whole game of passes: two screens on pipes against hot-seat\n");
  std::string folder = MakeFolder(root + "/cpu");
  Scripts scripts = FindAnswers(kCpuGameSeed, MakeFolder(folder + "/answers"));
  std::vector<double> twoScreens, hostOnly, joinerOnly, hotSeat;
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    std::string runFolder = MakeFolder(folder + "/" + std::to_string(run));
    Played played = PlayOnPipes(scripts, kCpuGameSeed, MakeFolder(runFolder + "/two"), false);
    if (!played.finished || !ExitedAs(played.hostStatus, scripts.exitCode) ||
        !ExitedAs(played.joinerStatus, scripts.exitCode)) {
      ++failures;
    } else {
      hostOnly.push_back(CpuSeconds(played.hostUsage) * 1000);
      joinerOnly.push_back(CpuSeconds(played.joinerUsage) * 1000);
      twoScreens.push_back(hostOnly.back() + joinerOnly.back());
    }
    std::string hotFolder = MakeFolder(runFolder + "/hot");
    int input = ScriptPipe(scripts.hotSeat);
    Launch launch;
    launch.folder = hotFolder;
    launch.args = {"--seed", std::to_string(kCpuGameSeed), "--color=never"};
    launch.input = input;
    launch.screenFile = hotFolder + "/screen.txt";
    pid_t game = Start(launch);
    int status = 0;
    rusage used{};
    if (!WaitExit(game, kGameTimeoutMs, &status, &used)) status = KillAndReap(game, &used);
    close(input);
    if (ExitedAs(status, scripts.exitCode)) {
      hotSeat.push_back(CpuSeconds(used) * 1000);
    } else {
      ++failures;
    }
    RemoveEntry(runFolder);
  }
  double ratio = Median(hotSeat) > 0 ? Median(twoScreens) / Median(hotSeat) : 0;
  std::printf(
      "   how: seed %ld, %d answers after the set-ups (%d discards, %d long-listing keys, %d "
      "turns, then Q);\n"
      "   user+system CPU from wait4 of each child; two screens = host + joiner, screens "
      "written to files;\n   %d runs of each, interleaved\n",
      kCpuGameSeed, scripts.questions, scripts.discards, scripts.listingStops, kPassTurns, runs);
  std::printf("   two screens  median %.2f ms (host %.2f, joiner %.2f)   min %.2f   max %.2f\n",
              Median(twoScreens), Median(hostOnly), Median(joinerOnly), Percentile(twoScreens, 0.0),
              Percentile(twoScreens, 1.0));
  std::printf("   hot-seat     median %.2f ms   min %.2f   max %.2f\n", Median(hotSeat),
              Percentile(hotSeat, 0.0), Percentile(hotSeat, 1.0));
  std::printf("   ratio of medians %.2f; goal at most 1.20: %s; failed runs %d\n\n", ratio,
              ratio > 0 && ratio <= 1.2 ? "met" : "MISSED", failures);
}

// ---- 3. Rejoin soak ---------------------------------------------------------------------------

std::string LastLines(const std::string& text, int lines) {
  std::string trimmed = TrimmedEnd(text);
  size_t at = trimmed.size();
  for (int i = 0; i < lines && at != std::string::npos && at > 0; ++i)
    at = trimmed.rfind('\n', at - 1);
  return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// The screen of the last joiner started in folder.
std::string LastJoinerScreen(const std::string& folder) {
  for (int incarnation = kMaxKillsPerGame + 1; incarnation >= 1; --incarnation) {
    std::string path = folder + "/screen" + std::to_string(incarnation) + ".txt";
    if (FileExists(path)) return ReadFile(path);
  }
  return "";
}

// A screen without the lines about the connection, which a network's faults add where they
// happen: the host's about the seat and the watchers, the joiner's about joining again.
std::string WithoutConnectionNotes(const std::string& screen) {
  static const char* const kNotes[] = {"Player 1's terminal has gone",
                                       "Player 1 has joined.",
                                       "Watchers now: ",
                                       "The connection to the host was lost",
                                       "Joined again.",
                                       "The host does not answer yet"};
  std::string kept;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    bool note = line.empty();
    for (const char* each : kNotes) note = note || line.rfind(each, 0) == 0;
    if (!note) kept += line + "\n";
  }
  return kept;
}

// What of a game must not move when the joiner is killed and joins again (with notesAside, the
// screens' tails without the connection's lines and blank ones).
std::vector<std::pair<std::string, std::string>> Outcome(const std::string& folder,
                                                         bool notesAside = false) {
  auto tail = [&](const std::string& screen) {
    return LastLines(notesAside ? WithoutConnectionNotes(screen) : screen, kScreenTailLines);
  };
  return {
      {"record", ReadFile(folder + "/host/record.txt")},
      {"host auto1.dec", ReadFile(folder + "/host/auto1.dec")},
      {"host auto2.dec", ReadFile(folder + "/host/auto2.dec")},
      {"joiner auto1.dec", ReadFile(folder + "/joiner/auto1.dec")},
      {"joiner auto2.dec", ReadFile(folder + "/joiner/auto2.dec")},
      {"host screen's last lines", tail(ReadFile(folder + "/host/screen.txt"))},
      {"joiner screen's last lines", tail(LastJoinerScreen(folder + "/joiner"))},
  };
}

void KeepMismatch(const std::string& keep, long seed, const std::string& reference,
                  const std::string& soaked, const std::string& why) {
  MakeFolder(keep);
  std::string target = MakeFolder(keep + "/seed" + std::to_string(seed));
  for (const char* side : {"reference", "soaked"}) {
    std::string from = std::string(side) == "reference" ? reference : soaked;
    std::string to = MakeFolder(target + "/" + side);
    for (const char* name : {"host/record.txt", "host/screen.txt", "host/auto1.dec",
                             "host/auto2.dec", "joiner/auto1.dec", "joiner/auto2.dec"}) {
      std::string flat = name;
      std::replace(flat.begin(), flat.end(), '/', '_');
      CopyFile(from + "/" + name, to + "/" + flat);
    }
    for (int incarnation = 1; incarnation <= kMaxKillsPerGame + 1; ++incarnation) {
      std::string screen = "/joiner/screen" + std::to_string(incarnation) + ".txt";
      CopyFile(from + screen, to + "/joiner_screen" + std::to_string(incarnation) + ".txt");
    }
  }
  std::ofstream(target + "/why.txt") << why << "\n";
}

void MeasureRejoin(int games, int seconds, std::mt19937_64& random, const std::string& root,
                   const std::string& keep) {
  std::printf("3. Rejoin soak: the joiner killed while it waits for the host, a new one joins\n");
  std::string folder = MakeFolder(root + "/soak");
  long played = 0, kills = 0, skipped = 0, mismatches = 0, unfinished = 0, gamesWithKills = 0;
  long rejoinLines = 0;
  long unnoticed = 0;  // games with kills in which the host never wrote that the seat was gone
  std::vector<int> killsHistogram(kMaxKillsPerGame + 1, 0);
  long long deadline = NowMicros() + static_cast<long long>(seconds) * 1000000;
  for (int game = 0; game < games && NowMicros() < deadline; ++game) {
    long seed = kFirstGameSeed + game;
    std::string gameFolder = MakeFolder(folder + "/" + std::to_string(seed));
    Scripts scripts = FindAnswers(seed, MakeFolder(gameFolder + "/answers"));
    std::string reference = MakeFolder(gameFolder + "/r");
    Played whole = PlayOnPipes(scripts, seed, reference, true);
    std::uniform_int_distribution<int> killCount(1, kMaxKillsPerGame);
    std::uniform_real_distribution<double> moment(0, std::max(1.0, whole.wallMs));
    std::vector<double> killAt;
    for (int k = killCount(random); k > 0; --k) killAt.push_back(moment(random));
    std::string soaked = MakeFolder(gameFolder + "/k");
    Played cut = PlayOnPipes(scripts, seed, soaked, true, killAt);
    ++played;
    kills += cut.kills;
    skipped += cut.skippedKills;
    killsHistogram[std::min(cut.kills, kMaxKillsPerGame)]++;
    if (cut.kills > 0) ++gamesWithKills;
    std::string hostScreen = ReadFile(soaked + "/host/screen.txt");
    for (size_t at = hostScreen.find(kSeatBackLine); at != std::string::npos;
         at = hostScreen.find(kSeatBackLine, at + 1))
      ++rejoinLines;

    std::string why;
    if (!whole.finished || !ExitedAs(whole.hostStatus, scripts.exitCode) ||
        !ExitedAs(whole.joinerStatus, scripts.exitCode))
      why += "the uninterrupted game did not end well (host " + ExitText(whole.hostStatus) +
             ", joiner " + ExitText(whole.joinerStatus) + ")\n";
    if (!cut.finished || !ExitedAs(cut.hostStatus, scripts.exitCode) ||
        !ExitedAs(cut.joinerStatus, scripts.exitCode))
      why += "the game with kills did not end well (host " + ExitText(cut.hostStatus) +
             ", last joiner " + ExitText(cut.joinerStatus) + ")\n";
    if (!cut.finished) ++unfinished;
    auto expected = Outcome(reference);
    auto got = Outcome(soaked);
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i].second != got[i].second) why += expected[i].first + " differs\n";
    if (expected[0].second.empty()) why += "no record was written\n";
    // A joiner killed while the host was already ending the game is not always noticed.
    if (cut.kills > 0 && hostScreen.find(kSeatGoneLine) == std::string::npos) ++unnoticed;
    if (!why.empty()) {
      ++mismatches;
      why = "seed " + std::to_string(seed) + ", kills " + std::to_string(cut.kills) + "\n" + why;
      if (mismatches <= kKeptMismatches) KeepMismatch(keep, seed, reference, soaked, why);
      if (mismatches <= 5) std::printf("   mismatch: %s", why.c_str());
    }
    RemoveEntry(gameFolder);
  }
  std::printf(
      "   how: seeds %ld..%ld, each played once uninterrupted and once with 1-%d kill moments "
      "drawn\n"
      "   uniformly over the uninterrupted game's wall time; at each moment the joiner is stopped "
      "(SIGSTOP)\n"
      "   and killed with SIGKILL only if /proc/PID/syscall shows it blocked in poll/ppoll, that "
      "is\n"
      "   waiting for the host and holding no key it has read but not sent (otherwise it is let "
      "go on);\n"
      "   a new joiner then starts with the same code on the SAME stdin pipe, whose unread "
      "bytes stay\n"
      "   in it. Compared with the uninterrupted game: the whole --record file, auto1.dec and "
      "auto2.dec\n"
      "   in the host's and the joiner's folders, the last %d lines of both final screens.\n",
      kFirstGameSeed, kFirstGameSeed + played - 1, kMaxKillsPerGame, kScreenTailLines);
  std::printf(
      "   games %ld (%ld with at least one kill), kills %ld, kill moments skipped (joiner "
      "not waiting) %ld\n",
      played, gamesWithKills, kills, skipped);
  std::printf(
      "   games by kills: 0: %d  1: %d  2: %d  3: %d;  \"%s\" lines at the host: %ld; "
      "games whose kills the host never reported: %ld\n",
      killsHistogram[0], killsHistogram[1], killsHistogram[2], killsHistogram[3], kSeatBackLine,
      rejoinLines, unnoticed);
  std::printf("   unfinished games %ld, mismatching games %ld; equal games %s%s\n\n", unfinished,
              mismatches, Rate(played - mismatches, played).c_str(),
              mismatches
                  ? (", the first " + std::to_string(kKeptMismatches) + " kept in " + keep).c_str()
                  : "");
}

// ---- 4. Hostile handshakes --------------------------------------------------------------------

enum HostileKind {
  HOSTILE_RANDOM_BYTES,
  HOSTILE_HELLO_SIZED,
  HOSTILE_TRUNCATED_PROOF,
  HOSTILE_OVERSIZED_LENGTH,
  HOSTILE_UNKNOWN_TYPE,
  HOSTILE_WRONG_HMAC,
  HOSTILE_REPLAYED_PROOF,
  kHostileKinds
};

// What a hostile peer sends: does it wait for HELLO first, and what it sends then.
struct HostileRow {
  const char* name;
  bool readsHello;
};
constexpr HostileRow kHostileTable[kHostileKinds] = {
    {"random bytes, random length 1-1024", false},
    {"HELLO-sized garbage frame (type 1, 97 bytes)", true},
    {"PROOF cut short, then close", true},
    {"PROOF header, length 91-65535", true},
    {"unknown type (0 or 13-255) header", true},
    {"PROOF of a sound point, random proof", true},
    {"PROOF replayed from a real joiner", true},
};

// What came back on one hostile connection.
struct HostileTally {
  long sent = 0;
  long helloSeen = 0;
  long refused = 0;      // a REFUSED frame
  long closedQuiet = 0;  // closed with nothing after HELLO
  long welcomed = 0;     // a WELCOME: the host was fooled
  long stillOpen = 0;    // neither refused nor closed within kReplyWaitMs
  long otherReply = 0;   // some other frame
  long reset = 0;        // the close came as a reset (the host left bytes of ours unread)
  long noConnect = 0;
};

int ConnectTo(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ListenAt(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 4) != 0)
    Fail("cannot listen at " + path);
  return fd;
}

// Reads exactly length bytes within timeoutMs; false at a close or when the time runs out.
bool ReadExactly(int fd, uint8_t* bytes, size_t length, int timeoutMs) {
  long long deadline = NowMicros() + static_cast<long long>(timeoutMs) * 1000;
  while (length > 0) {
    int left = static_cast<int>((deadline - NowMicros()) / 1000);
    pollfd waiting = {fd, POLLIN, 0};
    if (left <= 0 || poll(&waiting, 1, left) <= 0) return false;
    ssize_t got = read(fd, bytes, length);
    if (got <= 0) return false;
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

// One whole frame: its type and payload.
struct Frame {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

bool ReadFrame(int fd, Frame* frame, int timeoutMs) {
  uint8_t header[kFrameHeader];
  if (!ReadExactly(fd, header, kFrameHeader, timeoutMs)) return false;
  frame->type = header[0];
  frame->payload.resize((static_cast<size_t>(header[1]) << 8) | header[2]);
  return frame->payload.empty() ||
         ReadExactly(fd, frame->payload.data(), frame->payload.size(), timeoutMs);
}

std::vector<uint8_t> FrameBytes(uint8_t type, const std::vector<uint8_t>& payload,
                                size_t announced) {
  std::vector<uint8_t> bytes(kFrameHeader + payload.size());
  bytes[0] = type;
  bytes[1] = static_cast<uint8_t>(announced >> 8);
  bytes[2] = static_cast<uint8_t>(announced & 0xff);
  std::copy(payload.begin(), payload.end(), bytes.begin() + kFrameHeader);
  return bytes;
}

std::vector<uint8_t> RandomBytes(std::mt19937_64& random, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// The bytes a peer of kind sends once it has the host's HELLO payload (empty when not read).
std::vector<uint8_t> HostileBytes(HostileKind kind, const std::vector<uint8_t>& hello,
                                  const std::vector<uint8_t>& capturedProof,
                                  std::mt19937_64& random) {
  switch (kind) {
    case HOSTILE_RANDOM_BYTES:
      return RandomBytes(random, 1 + random() % kRandomBytesMax);
    case HOSTILE_HELLO_SIZED:
      return FrameBytes(kTypeHello, RandomBytes(random, kHelloPayload), kHelloPayload);
    case HOSTILE_TRUNCATED_PROOF: {
      size_t kept = random() % kProofPayload;
      return FrameBytes(kTypeProof, RandomBytes(random, kept), kProofPayload);
    }
    case HOSTILE_OVERSIZED_LENGTH: {
      // The header alone: the host must judge it before any payload, and with nothing left
      // unread its refusal reaches the peer instead of a reset.
      size_t announced = kProofPayload + 1 + random() % (0xffff - kProofPayload);
      return FrameBytes(kTypeProof, {}, announced);
    }
    case HOSTILE_UNKNOWN_TYPE: {
      uint8_t type =
          random() % 2
              ? 0
              : static_cast<uint8_t>(kFirstUnknownType + random() % (256 - kFirstUnknownType));
      return FrameBytes(type, {}, random() % kProofPayload);  // the header alone, as above
    }
    case HOSTILE_WRONG_HMAC: {
      // A well-formed PROOF of someone without the code: a sound point of the group (for one
      // seat kind or the other), a proof and a stream header of random bytes.
      std::vector<uint8_t> payload = {static_cast<uint8_t>(random() % 2), 0};
      uint8_t point[crypto_core_ristretto255_BYTES];
      crypto_core_ristretto255_random(point);
      payload.insert(payload.end(), point, point + sizeof point);
      std::vector<uint8_t> rest = RandomBytes(random, kProofPayload - payload.size());
      payload.insert(payload.end(), rest.begin(), rest.end());
      (void)hello;
      return FrameBytes(kTypeProof, payload, payload.size());
    }
    case HOSTILE_REPLAYED_PROOF:
      return FrameBytes(kTypeProof, capturedProof, capturedProof.size());
    default:
      return {};
  }
}

// One hostile connection of kind: connect, maybe read HELLO, send, stop sending, and see what the
// host answers before it closes.
void HostileConnection(const std::string& socketPath, HostileKind kind,
                       const std::vector<uint8_t>& capturedProof, std::mt19937_64& random,
                       HostileTally& tally) {
  ++tally.sent;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    fd = ConnectTo(socketPath);
    if (fd < 0) SleepMicros(1000);
  }
  if (fd < 0) {
    ++tally.noConnect;
    return;
  }
  Frame hello;
  if (kHostileTable[kind].readsHello) {
    if (ReadFrame(fd, &hello, kReplyWaitMs) && hello.type == kTypeHello) ++tally.helloSeen;
  }
  std::vector<uint8_t> bytes = HostileBytes(kind, hello.payload, capturedProof, random);
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  // Whatever comes back until the host closes: frames are read one by one; a random peer that
  // did not wait first gets its HELLO here too.
  bool refused = false, welcomed = false, other = false, closed = false;
  long long deadline = NowMicros() + static_cast<long long>(kReplyWaitMs) * 1000;
  while (!closed && NowMicros() < deadline) {
    Frame reply;
    uint8_t probe;
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, kReplyWaitMs) <= 0) break;
    ssize_t peeked = recv(fd, &probe, 1, MSG_PEEK);
    if (peeked <= 0) {
      if (peeked < 0 && errno == ECONNRESET) ++tally.reset;
      closed = true;
      break;
    }
    if (!ReadFrame(fd, &reply, kReplyWaitMs)) {
      closed = true;
      break;
    }
    if (reply.type == kTypeHello && !kHostileTable[kind].readsHello) continue;
    if (reply.type == kTypeRefused)
      refused = true;
    else if (reply.type == kTypeWelcome)
      welcomed = true;
    else
      other = true;
  }
  close(fd);
  if (welcomed) ++tally.welcomed;
  if (refused) ++tally.refused;
  if (other) ++tally.otherReply;
  if (!closed)
    ++tally.stillOpen;
  else if (!refused && !welcomed && !other)
    ++tally.closedQuiet;
}

// Silent peers: kSilentPeers connections that read HELLO and say nothing, how long the host keeps
// each; meanwhile kOverLimitPeers more, which the host should close at once.
void SilentAndOverLimit(const std::string& socketPath) {
  int silent[kSilentPeers];
  long long opened[kSilentPeers];
  for (int i = 0; i < kSilentPeers; ++i) {
    silent[i] = ConnectTo(socketPath);
    opened[i] = NowMicros();
    Frame hello;
    if (silent[i] >= 0) ReadFrame(silent[i], &hello, kReplyWaitMs);
  }
  int closedAtOnce = 0, helloOverLimit = 0;
  std::vector<double> overLimitMs;
  for (int i = 0; i < kOverLimitPeers; ++i) {
    int fd = ConnectTo(socketPath);
    long long start = NowMicros();
    if (fd < 0) {
      ++closedAtOnce;
      continue;
    }
    uint8_t byte;
    bool closed = false;
    long long deadline = start + static_cast<long long>(kReplyWaitMs) * 1000;
    while (!closed && NowMicros() < deadline) {
      pollfd waiting = {fd, POLLIN, 0};
      if (poll(&waiting, 1, kReplyWaitMs) <= 0) break;
      ssize_t got = read(fd, &byte, 1);
      if (got <= 0)
        closed = true;
      else
        helloOverLimit = 1;
    }
    if (closed) {
      ++closedAtOnce;
      overLimitMs.push_back(static_cast<double>(NowMicros() - start) / 1000);
    }
    close(fd);
  }
  std::vector<double> droppedAfterMs;
  int neverDropped = 0;
  for (int i = 0; i < kSilentPeers; ++i) {
    if (silent[i] < 0) {
      ++neverDropped;
      continue;
    }
    uint8_t byte;
    long long deadline = opened[i] + static_cast<long long>(kSilentDropBoundMs) * 1000;
    bool closed = false;
    while (!closed && NowMicros() < deadline) {
      pollfd waiting = {silent[i], POLLIN, 0};
      int left = static_cast<int>((deadline - NowMicros()) / 1000);
      if (poll(&waiting, 1, std::max(1, left)) <= 0) continue;
      if (read(silent[i], &byte, 1) <= 0) closed = true;  // REFUSED bytes are read and passed
    }
    if (closed)
      droppedAfterMs.push_back(static_cast<double>(NowMicros() - opened[i]) / 1000);
    else
      ++neverDropped;
    close(silent[i]);
  }
  std::printf(
      "   silent peers %d in parallel: dropped by the host after %.0f..%.0f ms (median "
      "%.0f), not dropped within %d ms: %d\n",
      kSilentPeers, Percentile(droppedAfterMs, 0.0), Percentile(droppedAfterMs, 1.0),
      Median(droppedAfterMs), kSilentDropBoundMs, neverDropped);
  std::printf(
      "   over the limit while they wait: %d connections, closed by the host %d (after "
      "%.1f ms median)%s\n",
      kOverLimitPeers, closedAtOnce, Median(overLimitMs),
      helloOverLimit ? ", some got bytes (a HELLO) first" : ", none got a HELLO");
}

// Sits between a real joiner and the host: forwards both ways and keeps the joiner's first
// frame (its PROOF). With forward false, it stops once the PROOF is caught, so the proof never
// reaches the host.
struct Relay {
  int listener = -1;
  std::string hostPath;
  bool forward = true;
  std::atomic<bool> stop{false};
  std::vector<uint8_t> proof;  // payload of the joiner's PROOF
  std::atomic<bool> caught{false};
  std::atomic<bool> welcomed{false};  // the host's reply to it was a WELCOME
};

void RunRelay(Relay* relay) {
  pollfd waiting = {relay->listener, POLLIN, 0};
  while (!relay->stop && poll(&waiting, 1, 50) == 0) {
  }
  if (relay->stop) return;
  int joiner = accept4(relay->listener, nullptr, nullptr, SOCK_CLOEXEC);
  int host = ConnectTo(relay->hostPath);
  if (joiner < 0 || host < 0) {
    if (joiner >= 0) close(joiner);
    if (host >= 0) close(host);
    return;
  }
  Frame hello, proof, reply;
  if (ReadFrame(host, &hello, kReplyWaitMs)) {
    std::vector<uint8_t> bytes = FrameBytes(hello.type, hello.payload, hello.payload.size());
    WriteAll(joiner, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (ReadFrame(joiner, &proof, kReplyWaitMs) && proof.type == kTypeProof) {
      relay->proof = proof.payload;
      relay->caught = true;
      if (relay->forward) {
        bytes = FrameBytes(proof.type, proof.payload, proof.payload.size());
        WriteAll(host, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (ReadFrame(host, &reply, kReplyWaitMs)) {
          relay->welcomed = reply.type == kTypeWelcome;
          bytes = FrameBytes(reply.type, reply.payload, reply.payload.size());
          WriteAll(joiner, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
      }
    }
  }
  pollfd ends[2] = {{joiner, POLLIN, 0}, {host, POLLIN, 0}};
  while (relay->forward && !relay->stop) {
    if (poll(ends, 2, 50) <= 0) continue;
    bool gone = false;
    for (int i = 0; i < 2; ++i) {
      if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char bytes[65536];
      ssize_t got = read(ends[i].fd, bytes, sizeof bytes);
      if (got <= 0 || !WriteAll(ends[1 - i].fd, bytes, static_cast<size_t>(got))) gone = true;
    }
    if (gone) break;
  }
  close(joiner);
  close(host);
}

void PrintTally(const char* phase, const HostileTally tallies[kHostileKinds], long* welcomed) {
  std::printf("   %s\n   %-46s %6s %6s %7s %6s %6s %7s %5s %5s\n", phase, "kind", "sent", "HELLO",
              "REFUSED", "closed", "reset", "WELCOME", "open", "other");
  for (int kind = 0; kind < kHostileKinds; ++kind) {
    const HostileTally& t = tallies[kind];
    std::printf("   %-46s %6ld %6ld %7ld %6ld %6ld %7ld %5ld %5ld\n", kHostileTable[kind].name,
                t.sent, t.helloSeen, t.refused, t.closedQuiet, t.reset, t.welcomed, t.stillOpen,
                t.otherReply + t.noConnect);
    *welcomed += t.welcomed;
  }
}

void HostileBatch(const std::string& socketPath, long count, const std::vector<uint8_t>& proof,
                  std::mt19937_64& random, HostileTally tallies[kHostileKinds]) {
  for (long i = 0; i < count; ++i) {
    HostileKind kind = static_cast<HostileKind>(i % kHostileKinds);
    HostileConnection(socketPath, kind, proof, random, tallies[kind]);
  }
}

bool Alive(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == 0;
}

void MeasureHostile(long beforeJoin, long inGame, std::mt19937_64& random,
                    const std::string& root) {
  std::printf("4. Hostile handshakes\n");
  if (sodium_init() < 0) Fail("libsodium");
  std::string folder = MakeFolder(root + "/hostile");
  Scripts scripts = FindAnswers(kHostileGameSeed, MakeFolder(folder + "/answers"));
  std::string hostFolder = MakeFolder(folder + "/host");
  std::string joinerFolder = MakeFolder(folder + "/joiner");
  std::string socketPath = SocketIn(folder);
  // The host's input is fed in two parts: up to player 0's first menu, then the rest.
  int hostInput[2];
  if (pipe2(hostInput, O_CLOEXEC) != 0) Fail("pipe");
  fcntl(hostInput[1], F_SETPIPE_SZ, kPipeCapacity);
  Launch host;
  host.folder = hostFolder;
  host.args = {"--host=" + socketPath, "--seed", std::to_string(kHostileGameSeed), "--color=never"};
  host.input = hostInput[0];
  host.screenFile = hostFolder + "/screen.txt";
  pid_t hostPid = Start(host);
  close(hostInput[0]);
  std::string code = AwaitJoinCode(host.screenFile);

  // A real joiner's PROOF, caught in the middle and never passed on.
  Relay catcher;
  catcher.listener = ListenAt(folder + "/m");
  catcher.hostPath = socketPath;
  catcher.forward = false;
  std::thread catching(RunRelay, &catcher);
  int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Launch spy;
  spy.folder = joinerFolder;
  spy.args = {"--join=" + folder + "/m"};
  spy.input = nothing;
  spy.screenFile = joinerFolder + "/caught.txt";
  spy.joinCode = code;
  pid_t spyPid = Start(spy);
  long long deadline = NowMicros() + static_cast<long long>(kReplyWaitMs) * 1000;
  while (!catcher.caught && NowMicros() < deadline) SleepMicros(1000);
  catcher.stop = true;
  catching.join();
  KillAndReap(spyPid);
  close(catcher.listener);
  unlink((folder + "/m").c_str());
  if (!catcher.caught) Fail("no PROOF caught from a real joiner");

  HostileTally before[kHostileKinds];
  long long started = NowMicros();
  SilentAndOverLimit(socketPath);
  HostileBatch(socketPath, beforeJoin, catcher.proof, random, before);
  double beforeSeconds = static_cast<double>(NowMicros() - started) / 1e6;
  bool aliveBefore = Alive(hostPid);

  // The real joiner, through a relay that keeps its PROOF; the host reaches player 0's menu.
  Relay relay;
  relay.listener = ListenAt(folder + "/r");
  relay.hostPath = socketPath;
  std::thread relaying(RunRelay, &relay);
  std::string firstPart = std::string(kTitleKey) + kPlayer0SetUp;
  WriteAll(hostInput[1], firstPart.data(), firstPart.size());
  int joinerInput = ScriptPipe(scripts.joiner);
  Launch joiner;
  joiner.folder = joinerFolder;
  joiner.args = {"--join=" + folder + "/r"};
  joiner.input = joinerInput;
  joiner.screenFile = joinerFolder + "/screen.txt";
  joiner.joinCode = code;
  pid_t joinerPid = Start(joiner);
  deadline = NowMicros() + static_cast<long long>(kQuestionTimeoutMs) * 1000;
  std::string marker = std::string("[") + kPlayer0Name + "]-MENU";
  while (NowMicros() < deadline && ReadFile(host.screenFile).find(marker) == std::string::npos)
    SleepMicros(2000);
  SleepMicros(50000);
  bool atPlayer0Menu = ReadFile(host.screenFile).find(marker) != std::string::npos;

  HostileTally during[kHostileKinds];
  started = NowMicros();
  HostileBatch(socketPath, inGame, relay.proof, random, during);
  double duringSeconds = static_cast<double>(NowMicros() - started) / 1e6;
  bool aliveDuring = Alive(hostPid);

  std::string rest = scripts.host.substr(firstPart.size());
  WriteAll(hostInput[1], rest.data(), rest.size());
  close(hostInput[1]);
  int hostStatus = 0, joinerStatus = 0;
  rusage used;
  bool hostEnded = WaitExit(hostPid, kGameTimeoutMs, &hostStatus, &used);
  bool joinerEnded = WaitExit(joinerPid, kQuestionTimeoutMs, &joinerStatus, &used);
  if (!hostEnded) hostStatus = KillAndReap(hostPid);
  if (!joinerEnded) joinerStatus = KillAndReap(joinerPid);
  relay.stop = true;
  relaying.join();
  close(relay.listener);
  close(joinerInput);
  close(nothing);
  std::string joinerScreen = ReadFile(joiner.screenFile);
  std::string hostScreen = ReadFile(host.screenFile);

  long welcomed = 0;
  std::printf(
      "   how: one host (seed %ld); a real joiner's PROOF caught by sitting between it and the "
      "host\n"
      "   (not passed on); each connection is made one after another, reads HELLO where the kind "
      "says,\n"
      "   sends, shuts its sending side and reads what comes back for up to %d ms. HMACs by "
      "libsodium.\n",
      kHostileGameSeed, kReplyWaitMs);
  PrintTally(("while the host waits for its joiner: " + std::to_string(beforeJoin) +
              " connections in " + std::to_string(beforeSeconds).substr(0, 5) + " s")
                 .c_str(),
             before, &welcomed);
  std::printf("   host alive after them: %s\n", aliveBefore ? "yes" : "NO");
  std::printf(
      "   the real joiner through a relay: PROOF %s, host's reply %s; player 0's menu "
      "reached with host stdin waiting: %s\n",
      relay.caught ? "caught" : "not caught", relay.welcomed ? "WELCOME" : "not WELCOME",
      atPlayer0Menu ? "yes" : "NO");
  PrintTally(("during the game while player 0 is asked (the replayed PROOF is the accepted one): " +
              std::to_string(inGame) + " connections in " +
              std::to_string(duringSeconds).substr(0, 5) + " s")
                 .c_str(),
             during, &welcomed);
  std::printf("   host alive after them: %s\n", aliveDuring ? "yes" : "NO");
  std::printf("   WELCOME to a hostile peer: %ld\n", welcomed);
  std::printf(
      "   the game then played to its end (%d turns of passes, the host's Q): host %s, "
      "joiner %s (both expected exit %d), \"%s\" %s\n\n",
      kPassTurns, ExitText(hostStatus).c_str(), ExitText(joinerStatus).c_str(), scripts.exitCode,
      kHostEndedLine,
      joinerScreen.find(kHostEndedLine) != std::string::npos ? "written" : "MISSING");
}

// ---- 5. Games under network faults -------------------------------------------------------------

void MeasureFaults(int games, int seconds, std::mt19937_64& random, const std::string& root,
                   const std::string& keep) {
  std::printf("5. Games over TCP between two test hosts under network faults\n");
  TestHosts hosts = MakeTestHosts(0);
  if (!hosts.ok) {
    DropTestHosts(hosts);
    std::printf("   skipped: the test hosts cannot be made here (ip netns, veth, nft as root)\n\n");
    return;
  }
  std::string folder = MakeFolder(root + "/faults");
  long played = 0, mismatches = 0, unfinished = 0, kills = 0, partitions = 0, healed = 0;
  long watchersStarted = 0, watchersWell = 0, watchersKilled = 0, rejoins = 0, seatRetries = 0;
  double partitionSeconds = 0, longestPartition = 0, delaySum = 0, lossSum = 0;
  std::vector<double> wallSeconds;
  long long deadline = NowMicros() + static_cast<long long>(seconds) * 1000000;
  for (int game = 0; game < games && NowMicros() < deadline; ++game) {
    long seed = kFirstGameSeed + static_cast<long>(random() % 1000000);
    std::string gameFolder = MakeFolder(folder + "/" + std::to_string(seed));
    Scripts scripts = FindAnswers(seed, MakeFolder(gameFolder + "/answers"));
    std::string reference = MakeFolder(gameFolder + "/r");
    Played clean = PlayOnPipes(scripts, seed, reference, true);
    NetFaults net;
    net.hosts = &hosts;
    net.lossPermille = static_cast<int>(random() % 51);  // 0 to 5%
    net.delayMs = static_cast<int>(random() % 301);      // 0 to 300 ms each way
    // Moments after the first join, over about what the faulted game takes: the clean game's
    // time and a round trip of the delay line per question.
    double expectedMs = clean.wallMs + scripts.questions * 2.0 * net.delayMs;
    std::uniform_real_distribution<double> moment(kJoinedByMs, kJoinedByMs + expectedMs);
    net.partitionAtMs = moment(random);
    net.partitionMs = 1000 + static_cast<double>(random() % 29001);  // 1 to 30 s
    std::vector<double> killAt;
    for (int k = static_cast<int>(random() % 3); k > 0; --k) killAt.push_back(moment(random));
    for (int k = static_cast<int>(random() % 3); k > 0; --k)
      net.watcherKillAtMs.push_back(moment(random));
    std::string faulted = MakeFolder(gameFolder + "/f");
    Played cut = PlayOnPipes(scripts, seed, faulted, true, killAt, &net);
    ++played;
    kills += cut.kills;
    partitions += net.partitioned ? 1 : 0;
    healed += net.healed ? 1 : 0;
    partitionSeconds += net.partitioned ? net.partitionMs / 1000 : 0;
    if (net.partitioned) longestPartition = std::max(longestPartition, net.partitionMs / 1000);
    delaySum += net.delayMs;
    lossSum += net.lossPermille / 10.0;
    watchersStarted += net.watchersStarted;
    watchersWell += net.watchersEndedWell;
    watchersKilled += net.watchersKilled;
    wallSeconds.push_back(cut.wallMs / 1000);
    seatRetries += cut.seatTakenRetries;
    std::string hostScreen = ReadFile(faulted + "/host/screen.txt");
    for (size_t at = hostScreen.find(kSeatBackLine); at != std::string::npos;
         at = hostScreen.find(kSeatBackLine, at + 1))
      ++rejoins;
    std::string why;
    if (!clean.finished || !ExitedAs(clean.hostStatus, scripts.exitCode))
      why += "the clean game did not end well\n";
    if (!cut.finished || !ExitedAs(cut.hostStatus, scripts.exitCode) ||
        !ExitedAs(cut.joinerStatus, scripts.exitCode))
      why += "the game under faults did not end well (host " + ExitText(cut.hostStatus) +
             ", last joiner " + ExitText(cut.joinerStatus) + ")\n";
    if (!cut.finished) ++unfinished;
    auto expected = Outcome(reference, true);
    auto got = Outcome(faulted, true);
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i].second != got[i].second) why += expected[i].first + " differs\n";
    if (expected[0].second.empty()) why += "no record was written\n";
    if (!why.empty()) {
      ++mismatches;
      why = "seed " + std::to_string(seed) + ", loss " + std::to_string(net.lossPermille / 10.0) +
            "%, delay " + std::to_string(net.delayMs) + " ms, partition " +
            std::to_string(net.partitionMs / 1000) + " s at " +
            std::to_string(net.partitionAtMs / 1000) + " s, joiner kills " +
            std::to_string(cut.kills) + "\n" + why;
      if (mismatches <= kKeptMismatches) KeepMismatch(keep, seed, reference, faulted, why);
      if (mismatches <= 5) std::printf("   mismatch: %s", why.c_str());
    }
    RemoveEntry(gameFolder);
    std::fflush(stdout);
  }
  DropTestHosts(hosts);
  std::printf(
      "   how: host and joiner (and a watcher) in two network namespaces joined by veth, over "
      "TCP;\n"
      "   per game: loss 0-5%% each way on the joiner's link (nftables numgen), a delay line of "
      "0-300 ms\n"
      "   each way in the joiner's namespace, one partition of 1-30 s (nftables drop) at a moment "
      "drawn over\n"
      "   the clean game's wall time, 0-2 joiner kills (only while it waits for the host) and 0-2 "
      "watcher\n"
      "   kills, each followed by a new one. Compared with the same seed's game on a clean Unix "
      "socket:\n"
      "   the --record file, the four automatic saves, the last %d lines of both final "
      "screens.\n",
      kScreenTailLines);
  std::printf("   games %ld, unfinished %ld, differing %ld\n", played, unfinished, mismatches);
  std::printf(
      "   faults: mean loss %.2f%%, mean delay %.0f ms, partitions %ld (healed %ld, %.0f s in "
      "all, longest %.0f s), joiner kills %ld\n",
      played ? lossSum / played : 0, played ? delaySum / played : 0, partitions, healed,
      partitionSeconds, longestPartition, kills);
  std::printf(
      "   seat joined again (host's lines) %ld; watchers started %ld, killed %ld, ended "
      "with the host's goodbye %ld of %ld\n",
      rejoins, watchersStarted, watchersKilled, watchersWell, played);
  std::printf("   wall time of a faulted game: median %.1f s, max %.1f s\n\n", Median(wallSeconds),
              Percentile(wallSeconds, 1.0));
}

// ---- 6. The host's CPU with eight watchers ------------------------------------------------------

// The fraction of bootstrap resamples' ratios of medians (b over a) at the 2.5th and 97.5th
// percentiles.
void RatioInterval(const std::vector<double>& a, const std::vector<double>& b,
                   std::mt19937_64& random, double* low, double* high) {
  std::vector<double> ratios;
  for (int resample = 0; resample < 2000; ++resample) {
    std::vector<double> x, y;
    for (size_t i = 0; i < a.size(); ++i) x.push_back(a[random() % a.size()]);
    for (size_t i = 0; i < b.size(); ++i) y.push_back(b[random() % b.size()]);
    ratios.push_back(Median(y) / Median(x));
  }
  *low = Percentile(ratios, 0.025);
  *high = Percentile(ratios, 0.975);
}

void MeasureWatchers(int runs, std::mt19937_64& random, const std::string& root) {
  std::printf("6. The host's CPU with 8 watchers against none, over loopback TCP\n");
  std::string folder = MakeFolder(root + "/watchers");
  Scripts scripts = FindAnswers(kCpuGameSeed, MakeFolder(folder + "/answers"));
  std::vector<double> none, eight;
  int failures = 0, endedWell = 0;
  for (int run = 0; run < runs; ++run) {
    for (int watchers : {0, 8}) {
      NetFaults net;
      net.watchers = watchers;
      std::string gameFolder =
          MakeFolder(folder + "/" + std::to_string(run) + "-" + std::to_string(watchers));
      Played game = PlayOnPipes(scripts, kCpuGameSeed, gameFolder, false, {}, &net);
      if (!game.finished || !ExitedAs(game.hostStatus, scripts.exitCode)) {
        ++failures;
      } else {
        (watchers == 0 ? none : eight).push_back(CpuSeconds(game.hostUsage) * 1000);
        endedWell += net.watchersEndedWell;
      }
      RemoveEntry(gameFolder);
    }
  }
  double low = 0, high = 0;
  if (!none.empty() && !eight.empty()) RatioInterval(none, eight, random, &low, &high);
  double ratio = none.empty() || eight.empty() ? 0 : Median(eight) / Median(none);
  std::printf(
      "   how: the seed %ld game of passes (%d questions), host and joiner on pipes over loopback "
      "TCP,\n"
      "   with 0 or 8 watchers (on /dev/null input, screens to files) joined before the game "
      "starts;\n"
      "   the host's user+system CPU from wait4; %d runs of each, interleaved\n",
      kCpuGameSeed, scripts.questions, runs);
  std::printf("   no watcher  median %.2f ms   8 watchers  median %.2f ms\n", Median(none),
              Median(eight));
  std::printf(
      "   ratio of medians %.3f (95%% bootstrap interval %.3f-%.3f); goal at most 1.10: %s\n",
      ratio, low, high, ratio > 0 && ratio <= 1.10 ? "met" : "MISSED");
  std::printf("   watchers that ended with the host's goodbye %d of %zu; failed runs %d\n\n",
              endedWell, 8 * eight.size(), failures);
}

// ---- 7. A flood of connections over TCP --------------------------------------------------------

// The resident memory of a process in KiB (VmRSS), 0 when it cannot be read.
long ResidentKib(pid_t pid) {
  std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : strtol(status.c_str() + at + 6, nullptr, 10);
}

void MeasureFlood(int connections, std::mt19937_64& random, const std::string& root) {
  std::printf("7. A flood of connections at a host on loopback TCP\n");
  std::string folder = MakeFolder(root + "/flood");
  std::string hostFolder = MakeFolder(folder + "/host");
  std::string joinerFolder = MakeFolder(folder + "/joiner");
  Scripts scripts = FindAnswers(kHostileGameSeed, MakeFolder(folder + "/answers"));
  int hostInput = ScriptPipe(scripts.host);
  int joinerInput = ScriptPipe(scripts.joiner);
  Launch host;
  host.folder = hostFolder;
  host.args = {"--host=:0", "--seed", std::to_string(kHostileGameSeed), "--color=never"};
  host.input = hostInput;
  host.screenFile = hostFolder + "/screen.txt";
  pid_t hostPid = Start(host);
  std::string code = AwaitJoinCode(host.screenFile);
  std::string screen = ReadFile(host.screenFile);
  size_t at = screen.find("Join with: vellumar --join=");
  std::string address = screen.substr(at + 27);
  address = address.substr(0, address.find_first_of("\r\n"));
  SleepMicros(200000);
  long before = ResidentKib(hostPid);
  sockaddr_in to = Ipv4(address);
  // All at once: each connects, then drips random bytes, one every 100 ms for 3 s, and reads
  // whatever comes back; none may be welcomed.
  std::vector<int> fds;
  long long started = NowMicros();
  for (int i = 0; i < connections; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fds.push_back(fd);
  }
  long most = before, welcomed = 0, refused = 0, hellos = 0;
  std::vector<std::string> received(fds.size());
  for (int drip = 0; drip < 30; ++drip) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] < 0) continue;
      uint8_t byte = static_cast<uint8_t>(random());
      if (send(fds[i], &byte, 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != ENOTCONN) {
        close(fds[i]);
        fds[i] = -1;
        continue;
      }
      char bytes[4096];
      ssize_t got = recv(fds[i], bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) received[i].append(bytes, static_cast<size_t>(got));
      if (got == 0) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
    most = std::max(most, ResidentKib(hostPid));
    SleepMicros(100000);
  }
  for (int& fd : fds)
    if (fd >= 0) close(fd);
  for (const std::string& bytes : received) {
    if (bytes.size() >= 3 && bytes[0] == kTypeHello) ++hellos;
    if (bytes.find(static_cast<char>(kTypeWelcome)) == 0) ++welcomed;
    if (bytes.size() >= 3 && bytes[0] == kTypeRefused) ++refused;
  }
  double floodSeconds = static_cast<double>(NowMicros() - started) / 1e6;
  long after = ResidentKib(hostPid);
  bool alive = waitpid(hostPid, nullptr, WNOHANG) == 0;
  // Then the real joiner plays the whole game (it tries again while its address must wait).
  Launch joiner;
  joiner.folder = joinerFolder;
  joiner.args = {"--join=" + address};
  joiner.input = joinerInput;
  joiner.joinCode = code;
  joiner.screenFile = joinerFolder + "/screen.txt";
  pid_t joinerPid = Start(joiner);
  int hostStatus = 0, joinerStatus = 0;
  bool hostEnded = WaitExit(hostPid, kGameTimeoutMs, &hostStatus, nullptr);
  bool joinerEnded = WaitExit(joinerPid, kGameTimeoutMs, &joinerStatus, nullptr);
  if (!hostEnded) KillAndReap(hostPid);
  if (!joinerEnded) KillAndReap(joinerPid);
  close(hostInput);
  close(joinerInput);
  std::printf(
      "   how: %zu TCP connections opened at once from 127.0.0.1, each dripping a random byte "
      "every\n"
      "   100 ms for 3 s and reading what comes back; the host's VmRSS from /proc before, at "
      "most and after\n",
      fds.size());
  std::printf(
      "   over %.1f s: HELLO first %ld, refused at once (\"Too many tries\" or a closed "
      "slot) %ld, WELCOME %ld\n",
      floodSeconds, hellos, refused, welcomed);
  std::printf("   host memory: before %ld KiB, at most %ld KiB, after %ld KiB; alive: %s\n", before,
              most, after, alive ? "yes" : "NO");
  std::printf("   then the real joiner's whole game: host %s, joiner %s (expected exit %d)\n\n",
              ExitText(hostStatus).c_str(), ExitText(joinerStatus).c_str(), scripts.exitCode);
}

// ---- Options and main -------------------------------------------------------------------------

struct Options {
  int echoSamples = kDefaultEchoSamples;
  int cpuRuns = kDefaultCpuRuns;
  int soakGames = kDefaultSoakGames;
  int soakSeconds = kDefaultSoakSeconds;
  long hostile = kDefaultHostile;
  long hostileInGame = kDefaultHostileInGame;
  uint64_t seed = kDefaultBenchSeed;
  std::string only = "echo,echo-tcp,cpu,watchers,soak,hostile,flood";
  std::string keep = "two-screens-mismatches";
  int faultGames = 1000;
  int floodConnections = 1000;
  int faultSeconds = 3600;
};

std::string GameBesideThisProgram(const char* self) {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string me = length > 0 ? std::string(path, static_cast<size_t>(length)) : self;
  size_t slash = me.rfind('/');
  return (slash == std::string::npos ? std::string(".") : me.substr(0, slash)) + "/vellumar";
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  gGame = GameBesideThisProgram(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--echo")
      options.echoSamples = std::stoi(next());
    else if (arg == "--cpu")
      options.cpuRuns = std::stoi(next());
    else if (arg == "--games")
      options.soakGames = std::stoi(next());
    else if (arg == "--soak-seconds")
      options.soakSeconds = std::stoi(next());
    else if (arg == "--hostile")
      options.hostile = std::stol(next());
    else if (arg == "--hostile-in-game")
      options.hostileInGame = std::stol(next());
    else if (arg == "--seed")
      options.seed = std::stoull(next());
    else if (arg == "--only")
      options.only = next();
    else if (arg == "--keep")
      options.keep = next();
    else if (arg == "--flood")
      options.floodConnections = std::stoi(next());
    else if (arg == "--fault-games")
      options.faultGames = std::stoi(next());
    else if (arg == "--fault-seconds")
      options.faultSeconds = std::stoi(next());
    else if (!arg.empty() && arg[0] != '-')
      gGame = arg;
    else
      Fail("unknown option " + arg);
  }
  if (access(gGame.c_str(), X_OK) != 0) Fail("no game binary at " + gGame);
  return options;
}

bool Wanted(const Options& options, const char* part) {
  return ("," + options.only + ",").find(std::string(",") + part + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  char folder[] = "/tmp/vellumar-two-screens-XXXXXX";
  if (!mkdtemp(folder)) Fail("mkdtemp");
  gTempRoot = folder;
  std::mt19937_64 random(options.seed);
  std::printf("Two screens, game %s, bench seed %llu\n\n", gGame.c_str(),
              static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);
  if (Wanted(options, "echo")) MeasureEcho(options.echoSamples, gTempRoot, false);
  if (Wanted(options, "echo-tcp")) MeasureEcho(options.echoSamples, gTempRoot, true);
  std::fflush(stdout);
  if (Wanted(options, "cpu")) MeasureCpu(options.cpuRuns, gTempRoot);
  std::fflush(stdout);
  if (Wanted(options, "soak"))
    MeasureRejoin(options.soakGames, options.soakSeconds, random, gTempRoot, options.keep);
  std::fflush(stdout);
  if (Wanted(options, "hostile"))
    MeasureHostile(options.hostile, options.hostileInGame, random, gTempRoot);
  std::fflush(stdout);
  if (Wanted(options, "watchers")) MeasureWatchers(options.cpuRuns, random, gTempRoot);
  std::fflush(stdout);
  if (Wanted(options, "flood")) MeasureFlood(options.floodConnections, random, gTempRoot);
  std::fflush(stdout);
  if (Wanted(options, "faults"))
    MeasureFaults(options.faultGames, options.faultSeconds, random, gTempRoot, options.keep);
  std::fflush(stdout);
  CleanUp();
  return 0;
}
