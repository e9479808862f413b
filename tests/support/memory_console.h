// One run of game code on the in-memory console: the one runner the tests, the benches, the
// soak driver, the fuzz target and the allocation test share. It allocates nothing itself.
#pragma once

#include <cstddef>
#include <type_traits>

using ConsoleSink = void (*)(const char* bytes, size_t length);
using ConsoleRefill = size_t (*)(const char** input);

// What a run reads and where its output goes.
struct ConsoleScript {
  const char* input = nullptr;  // the keys and lines, in order
  size_t length = 0;
  ConsoleSink sink = nullptr;      // gets the output at every flush; null drops it
  bool colour = false;             // escape sequences on, as on a colour screen
  ConsoleRefill refill = nullptr;  // asked for more when the input runs out; null ends it there
};

// The code a run ends with when its body returns (its output then flushed) rather than
// ending the program.
constexpr int kBodyReturned = -1;

// Starts the memory console as script says and runs body(context). A Shutdown inside it (the
// end of input, a quit, a win declined) unwinds back here instead of ending the process;
// returns the code it was given, or kBodyReturned.
int RunOnMemoryConsole(const ConsoleScript& script, void (*body)(void* context), void* context);

// The same for any callable, a lambda with captures say.
template <typename Body>
int RunOnMemoryConsole(const ConsoleScript& script, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return RunOnMemoryConsole(
      script, [](void* context) { (*static_cast<Callable*>(context))(); },
      const_cast<void*>(static_cast<const void*>(&body)));
}
