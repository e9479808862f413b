// Forking a thinking copy safely: every signal is blocked from before the fork until the copy
// has put back the default actions, so a signal that arrives in between waits for them.
#include "solo/thinking_copies.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/console.h"
#include "core/session_record.h"

namespace {

void TakeDefaultActions() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    sigaction(s, &action, nullptr);  // the numbers the C library keeps for itself refuse: harmless
  }
}

// Standard input, output and error lead to /dev/null (or are closed), so nothing the copy does
// reaches the terminal.
void LeadNowhere() {
  int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) {
    if (nowhere >= 0) {
      dup2(nowhere, fd);
    } else {
      close(fd);
    }
  }
  if (nowhere > 2) close(nowhere);
}

}  // namespace

pid_t ForkThinkingCopy() {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  pid_t game = getpid();
  pid_t copy = fork();
  if (copy == 0) {
    TakeDefaultActions();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != game) _exit(0);  // the game ended before the copy could follow it
    RecordDetach();                   // the session's record is the game's alone
    LeadNowhere();
    ConSetInputWatcher(nullptr);
    ConStartMemory(nullptr, 0, nullptr, false);
    ConSetMuted(true);
  }
  // A stop that reached the game while the copy was being made waits for the game alone (a
  // new process never inherits what is pending): the copy stops now, to continue with the game.
  sigset_t pending;
  if (copy > 0 && sigpending(&pending) == 0 &&
      (sigismember(&pending, SIGTSTP) == 1 || sigismember(&pending, SIGTTIN) == 1 ||
       sigismember(&pending, SIGTTOU) == 1))
    kill(copy, SIGSTOP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return copy;
}

void EndThinkingCopy(int code) {
  _exit(code);
}

int AllowedProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
  int count = CPU_COUNT(&mask);
  return count < 1 ? 1 : count;
}
