// The platform under the console: where bytes come from and go to, terminal modes, signals.
// Only console.cpp uses it.
#pragma once

#include <cstddef>
#include <cstdint>

enum TermMode { TERM_COOKED, TERM_RAW };

// Real standard input and output; installs the signal handlers.
void TermStartFds();
// Memory input and a sink for output instead of file descriptors.
void TermStartMemory(const char* input, size_t length, void (*sink)(const char*, size_t));

// Memory input that asks for more when it runs out: refill points *input at the next bytes
// and returns how many there are; 0 ends the input. Output is flushed before every read, so a
// refill has seen everything the game wrote up to its question.
void TermSetMemoryRefill(size_t (*refill)(const char** input));

// Input from bytes already in memory (a replay's recording) in place of standard input, which
// is then not read at all; output stays on standard output. Set after TermStartFds.
void TermSetInputBytes(const uint8_t* bytes, size_t length);

// The given input is followed by standard input: once it is spent, the keyboard is read (and
// set to the mode the game last asked for).
void TermGivenInputThenKeyboard();
// Whether given input (a replay's recording) is left to read.
bool TermGivenInputLeft();

bool TermInputIsTerminal();
bool TermOutputIsTerminal();
// The output terminal's columns now; 0 when it is no terminal or does not say.
int TermColumns();

// Switches the keyboard between raw keys (no echo, no line editing, signals kept) and
// typed lines with echo. Does nothing unless standard input is a terminal; safe to repeat.
void TermSetMode(TermMode mode);

// Sends bytes out at once (one write, repeated only for a partial write).
void TermWrite(const char* bytes, size_t length);

// Next input byte, or -1 at end of input. Bytes already read ahead are served first. While
// it waits for standard input, the wait work (if set) is served too.
int TermReadByte();

// Other descriptors served while the program waits for its keyboard: fds fills at most
// capacity entries and returns how many; serve is called with them (their revents set) after
// each poll, which ends at the latest every quarter second.
struct pollfd;
void TermSetWaitWork(int (*fds)(struct pollfd* entries, int capacity),
                     void (*serve)(const struct pollfd* entries, int count));

// Input that is no terminal is read one byte at a time, so that bytes not yet asked for stay
// where they are for whoever reads them next (the joined terminal, started again after it was
// killed, takes its answers from the same pipe).
void TermReadSingly();

// Forgets whatever was typed ahead at a terminal and not read yet (nothing elsewhere: a pipe's
// or a file's bytes are answers in order).
void TermDropTypedAhead();
// Whether a byte is waiting, within milliseconds (0: no wait).
bool TermByteWaiting(int milliseconds);

// Output that must reach the screen when the program ends or is stopped by a signal:
// the console registers its buffer here, and what resets the colours.
void TermSetPendingOutput(const char* buffer, const size_t* length);
void TermSetResetSequence(const char* sequence);
// Work a signal that ends the program does first; it must be async-signal-safe.
void TermSetEndingWork(void (*work)());

// What is written again when the program is continued after a stop: the question the game
// waits on, set as it is asked and cleared by the console once the screen moves on (null).
// Copied; longer than kRedrawCapacity bytes writes nothing.
constexpr size_t kRedrawCapacity = 4096;  // a menu with its status block and board
void TermSetRedraw(const char* bytes, size_t length);

// Puts the terminal back as it was (cooked mode, colours reset). Safe to repeat.
void TermRestore();

void TermSleep(int milliseconds);

// True once after the program was stopped and continued: the screen's colours are unknown.
bool TermTakeResumed();
