// Terminal modes, signals and byte transport for the console.
//
// The keyboard is switched to raw mode when a key is awaited and back to the terminal's own
// canonical mode when a line is, so that its editing works; between two reads it stays as
// the last read left it. Every signal that ends or stops the program puts the terminal back
// first.
#include "core/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "core/output_failure.h"
#include "core/write_all.h"

namespace {

bool inputIsTerminal;
bool outputIsTerminal;
bool haveSavedTermios;
struct termios savedTermios;
volatile sig_atomic_t currentMode = TERM_COOKED;  // what the keyboard is set to now
volatile sig_atomic_t resumed;                    // stopped and continued since last asked

// Memory transport (tests): input bytes and an output sink.
bool memoryMode;
const char* memInput;
size_t memLength;
size_t memPos;
void (*memSink)(const char*, size_t);
size_t (*memRefill)(const char**);  // asked for more input when it runs out; may be null

// Input given as bytes (a replay) in place of standard input; null when not.
const uint8_t* givenInput;
size_t givenLength;
size_t givenPos;
bool keyboardAfter;       // standard input is read once the given input is spent
bool keyboardIsTerminal;  // standard input is a terminal (while the given input stands for it)

// Read-ahead of the real input.
uint8_t inBuffer[4096];
size_t inPos;
size_t inLen;
bool inEnded;
bool readSingly;  // no read-ahead of input that is no terminal

// Descriptors served while the keyboard is waited for.
int (*waitFds)(struct pollfd*, int);
void (*waitServe)(const struct pollfd*, int);
constexpr int kMostWaitFds = 16;
constexpr int kWaitTick = 250;  // milliseconds

// Waits until standard input has a byte (or its end), serving the wait work meanwhile.
void WaitForInput() {
  if (waitFds == nullptr) return;
  struct pollfd entries[kMostWaitFds + 1];
  for (;;) {
    int count = waitFds(entries + 1, kMostWaitFds);
    if (count < 0) count = 0;
    entries[0] = {STDIN_FILENO, POLLIN, 0};
    // The work is served at least every kWaitTick, so that its own deadlines pass.
    int ready = poll(entries, static_cast<nfds_t>(count + 1), count > 0 ? kWaitTick : -1);
    if (ready < 0 && errno != EINTR) return;
    if (count > 0 && waitServe != nullptr) waitServe(entries + 1, count);
    if (ready > 0 && entries[0].revents != 0) return;
  }
}

// What is still to be written when a signal ends the program.
const char* pendingBuffer;
const size_t* pendingLength;
const char* resetSequence;
void (*endingWork)();

// The question written again on a continue.
char redrawBytes[kRedrawCapacity];
volatile sig_atomic_t redrawLength;

void ApplyMode(int mode) {
  if (!inputIsTerminal || !haveSavedTermios) return;
  struct termios t = savedTermios;
  if (mode == TERM_RAW) {
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  } else {
    t.c_lflag |= ICANON | ECHO | ISIG;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// The screen's colours reset and the keyboard as the program found it: what the program owes
// the shell whenever it ends or stops. Async-signal-safe.
void HandBackTerminal() {
  if (!memoryMode && resetSequence != nullptr)
    WriteAll(STDOUT_FILENO, resetSequence, std::strlen(resetSequence));
  if (inputIsTerminal && haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

// Everything a dying program owes the screen; async-signal-safe.
void RestoreForSignal() {
  if (endingWork != nullptr) endingWork();
  if (!memoryMode && pendingBuffer != nullptr && pendingLength != nullptr && *pendingLength > 0)
    WriteAll(STDOUT_FILENO, pendingBuffer, *pendingLength);
  HandBackTerminal();
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEndingSignal(int sig) {
  RestoreForSignal();
  signal(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);  // die of the same signal, so the shell sees it
}

void OnStop(int sig);

// A disposition with no flags and nothing blocked while the handler runs (an all-zero mask
// is the empty set on this system: no sigemptyset is needed).
struct sigaction Disposition(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  return action;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action = Disposition(handler);
  sigaction(sig, &action, nullptr);
}

// The signals whose default action ends the process, each then handled by OnEndingSignal so
// that the terminal is restored first. The keyboard's and the shell's own are always taken;
// every other one only while it has its default action, so that one ignored by whoever
// started the game, or handled already (the sanitizers' fault handlers, a profiler's timer),
// keeps that. SIGPIPE and SIGXFSZ are ignored instead (a failed write is reported), SIGKILL
// cannot be caught.
// The real-time signals are the numbers above the standard ones (SIGSYS is the last of
// those); the C library keeps the first few for itself and refuses them to sigaction, so the
// loop below passes over them without asking which.
constexpr int kShellSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kOtherEndingSignals[] = {SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                                       SIGPWR,  SIGSTKFLT, SIGXCPU, SIGSYS,    SIGTRAP, SIGABRT,
                                       SIGSEGV, SIGBUS,    SIGFPE,  SIGILL};
constexpr int kFirstRealTimeSignal = SIGSYS + 1;

void InstallIfDefault(int sig, const struct sigaction& ending) {
  struct sigaction current;
  if (sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
      current.sa_handler == SIG_DFL)
    sigaction(sig, &ending, nullptr);
}

void InstallEndingSignals() {
  struct sigaction ending = Disposition(OnEndingSignal);
  for (int sig : kShellSignals) sigaction(sig, &ending, nullptr);
  for (int sig : kOtherEndingSignals) InstallIfDefault(sig, ending);
  for (int sig = kFirstRealTimeSignal; sig < NSIG; ++sig) InstallIfDefault(sig, ending);
}

void OnStop(int sig) {
  int errnoSaved = errno;
  // Output waiting in the buffer stays there for the next flush; only the screen's colours
  // and the keyboard are handed back to the shell.
  HandBackTerminal();
  resumed = 1;
  signal(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);  // stops here until continued
  Install(sig, OnStop);
  ApplyMode(currentMode);
  errno = errnoSaved;
}

void OnContinue(int) {
  int errnoSaved = errno;
  resumed = 1;
  ApplyMode(currentMode);
  // The shell has written over the screen's last line: the player sees the question again.
  if (outputIsTerminal && redrawLength > 0)
    WriteAll(STDOUT_FILENO, redrawBytes, static_cast<size_t>(redrawLength));
  errno = errnoSaved;
}

}  // namespace

void TermStartFds() {
  memoryMode = false;
  givenInput = nullptr;
  inputIsTerminal = isatty(STDIN_FILENO) == 1;
  outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  if (inputIsTerminal && tcgetattr(STDIN_FILENO, &savedTermios) == 0) haveSavedTermios = true;
  Install(SIGPIPE, SIG_IGN);
  // A file-size limit makes a save's write fail (EFBIG), which the save reports and cleans up,
  // instead of killing the game in the middle of it.
  Install(SIGXFSZ, SIG_IGN);
  InstallEndingSignals();
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
}

void TermStartMemory(const char* input, size_t length, void (*sink)(const char*, size_t)) {
  memoryMode = true;
  inputIsTerminal = outputIsTerminal = false;
  haveSavedTermios = false;
  memInput = input;
  memLength = length;
  memPos = 0;
  memSink = sink;
  memRefill = nullptr;
  inPos = inLen = 0;
  inEnded = false;
}

void TermSetInputBytes(const uint8_t* bytes, size_t length) {
  givenInput = bytes;
  givenLength = length;
  givenPos = 0;
  // The keyboard is not read, so it is never switched to raw keys nor watched for sequences.
  keyboardIsTerminal = inputIsTerminal;
  inputIsTerminal = false;
}

void TermGivenInputThenKeyboard() {
  keyboardAfter = true;
}

bool TermGivenInputLeft() {
  return givenInput != nullptr && givenPos < givenLength;
}

namespace {

// The given input is spent and the keyboard follows it: from now on it is read.
void TakeKeyboard() {
  givenInput = nullptr;
  keyboardAfter = false;
  inputIsTerminal = keyboardIsTerminal;
  ApplyMode(currentMode);
}

}  // namespace

void TermSetMemoryRefill(size_t (*refill)(const char** input)) {
  memRefill = refill;
}

bool TermInputIsTerminal() {
  return inputIsTerminal;
}
bool TermOutputIsTerminal() {
  return outputIsTerminal;
}

int TermColumns() {
  struct winsize size;
  if (!outputIsTerminal || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void TermSetMode(TermMode mode) {
  if (currentMode == mode) return;
  currentMode = mode;
  ApplyMode(mode);
}

void TermWrite(const char* bytes, size_t length) {
  if (length == 0) return;
  if (memoryMode) {
    if (memSink != nullptr) memSink(bytes, length);
    return;
  }
  // A screen that takes no more (closed, full, a pipe nobody reads) ends the game with a line.
  if (!WriteAll(STDOUT_FILENO, bytes, length)) EndForFailedOutput("standard output", errno);
}

int TermReadByte() {
  if (memoryMode) {
    if (memPos >= memLength) {
      const char* more = nullptr;
      size_t length = memRefill != nullptr ? memRefill(&more) : 0;
      if (length == 0 || more == nullptr) return -1;
      memInput = more;
      memLength = length;
      memPos = 0;
    }
    return static_cast<uint8_t>(memInput[memPos++]);
  }
  if (givenInput != nullptr && givenPos == givenLength && keyboardAfter) TakeKeyboard();
  if (givenInput != nullptr) return givenPos < givenLength ? givenInput[givenPos++] : -1;
  if (inPos < inLen) return inBuffer[inPos++];
  if (inEnded) return -1;
  for (;;) {
    WaitForInput();
    size_t wanted = readSingly && !inputIsTerminal ? 1 : sizeof inBuffer;
    ssize_t got = read(STDIN_FILENO, inBuffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    // Input left non-blocking (by another program, or an empty non-blocking pipe) has
    // nothing yet, which is not its end: wait until it has.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
      poll(&fd, 1, -1);
      continue;
    }
    if (got <= 0) {
      inEnded = true;
      return -1;
    }
    inPos = 0;
    inLen = static_cast<size_t>(got);
    return inBuffer[inPos++];
  }
}

bool TermByteWaiting(int milliseconds) {
  if (memoryMode) return memPos < memLength;
  if (givenInput != nullptr && (givenPos < givenLength || !keyboardAfter))
    return givenPos < givenLength;
  if (inPos < inLen) return true;
  if (inEnded) return false;
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, milliseconds) > 0 && (fd.revents & (POLLIN | POLLHUP)) != 0;
}

void TermSetWaitWork(int (*fds)(struct pollfd*, int), void (*serve)(const struct pollfd*, int)) {
  waitFds = fds;
  waitServe = serve;
}

void TermReadSingly() {
  readSingly = true;
}

void TermDropTypedAhead() {
  if (!inputIsTerminal || memoryMode || givenInput != nullptr) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  inPos = inLen = 0;
}

void TermSetPendingOutput(const char* buffer, const size_t* length) {
  pendingBuffer = buffer;
  pendingLength = length;
}

void TermSetResetSequence(const char* sequence) {
  resetSequence = sequence;
}

void TermSetEndingWork(void (*work)()) {
  endingWork = work;
}

void TermSetRedraw(const char* bytes, size_t length) {
  redrawLength = 0;  // a continue meanwhile writes nothing rather than half a question
  if (bytes == nullptr || length > kRedrawCapacity) return;
  std::memcpy(redrawBytes, bytes, length);
  redrawLength = static_cast<sig_atomic_t>(length);
}

void TermRestore() {
  HandBackTerminal();
  resetSequence = nullptr;
  currentMode = TERM_COOKED;
}

void TermSleep(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

bool TermTakeResumed() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}
