#include "support/memory_console.h"

#include "core/console.h"

namespace {

// Thrown by the exit hook, caught by the run that installed it.
struct ProgramEnded {
  int code;
};

[[noreturn]] void ThrowEnded(int code) {
  throw ProgramEnded{code};
}

}  // namespace

int RunOnMemoryConsole(const ConsoleScript& script, void (*body)(void* context), void* context) {
  ConStartMemory(script.input, script.length, script.sink, script.colour);
  ConSetInputRefill(script.refill);
  ConSetExitHook(ThrowEnded);
  int code = kBodyReturned;
  try {
    body(context);
    ConFlush();
  } catch (const ProgramEnded& ended) {
    code = ended.code;
  }
  ConSetExitHook(nullptr);
  return code;
}
