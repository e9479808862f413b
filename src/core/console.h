// The console: sequential coloured text out, single keys, lines and numbers in.
//
// Output collects in one buffer and leaves with one write just before the program waits for
// input, delays or exits. Text that came from players or files is written safely: valid UTF-8
// passes, control bytes and broken sequences show as '?'. Text in black on the black
// background is written as spaces, so hidden text can never be read, not even in a log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lstring.h"

// The sixteen PC text colours.
enum PcColour : int {
  PC_BLACK = 0,
  PC_BLUE,
  PC_GREEN,
  PC_CYAN,
  PC_RED,
  PC_MAGENTA,
  PC_BROWN,
  PC_LIGHT_GREY,
  PC_DARK_GREY,
  PC_LIGHT_BLUE,
  PC_LIGHT_GREEN,
  PC_LIGHT_CYAN,
  PC_LIGHT_RED,
  PC_LIGHT_MAGENTA,
  PC_YELLOW,
  PC_WHITE,
};

enum ColourMode { COLOUR_AUTO, COLOUR_ALWAYS, COLOUR_NEVER };

// Key code reported for Escape and for the whole sequence a cursor or function key sends.
constexpr int kEscapeKey = 27;

// ---- Start and end -----------------------------------------------------------------------
// Console on standard input and output. Registers the terminal restore for every signal
// that ends or stops the program before raw mode is ever entered.
void ConStartTerminal(ColourMode mode);

// Keys and lines come from input (a replay's recording) instead of the keyboard; output stays
// where ConStartTerminal put it. The input's end is the end of input, as at the keyboard.
void ConReplayInput(const uint8_t* input, size_t length);

// A game taken up again: keys and lines come from input (its record) with the screen held
// back, then from the keyboard. As the input is spent the screen since its last clearing (the
// turn so far and the question waiting) is written and the record goes live (RecordGoesLive).
void ConResumeInput(const uint8_t* input, size_t length);
// Whether input played again is left to read.
bool ConReplayInputLeft();
// The record taken up again does not fit the game: one line on standard error, status 2.
[[noreturn]] void ConRefuseResume(const char* reason);

// Console on memory: keys and lines come from input, output goes to sink at every flush.
// Nothing is a terminal, so there are no delays, no bell and no raw mode.
void ConStartMemory(const char* input, size_t length, void (*sink)(const char*, size_t),
                    bool colour);

// Memory input that is answered as it goes: when the input runs out, refill points *input at
// more bytes and returns their count (0 ends the input). Set after ConStartMemory.
void ConSetInputRefill(size_t (*refill)(const char** input));

// In place of exit(): tests install a hook that unwinds instead of ending the process.
void ConSetExitHook(void (*hook)(int code));

// The one way out: flushes output, completes the session record (if one is written), restores
// the terminal and ends with code.
[[noreturn]] void Shutdown(int code);

// As Shutdown, but the program then runs again as arguments say (in place of this process),
// without the work added for its end: the game goes on in the program run again.
[[noreturn]] void ConRunAgain(char* const* arguments);

// Whether the last key or line read was given by the answer source (the computer, the
// auto-pass, a recording of their answers), not typed.
bool ConLastReadWasGiven();

// End of input at a read: says so on a line of its own and ends with code 1.
[[noreturn]] void ConInputEnded();

// Whether input is left to read now, without waiting for more.
bool ConInputLeft();

// ---- Output ------------------------------------------------------------------------------
void ConClearScreen();
void ConSetTextColour(int colour);  // 0..15
int ConTextColour();
void ConSetBackground(int colour);  // 0..7
int ConBackground();
void ConTallMode();  // 80 columns by 50 lines, where a terminal allows it
// The columns the screens written to show: the local terminal's, at most 80 when a remote
// screen is written too (its width is not known), 80 where nothing says.
constexpr int kKnownColumns = 80;
int ConColumns();

// Writes text right-aligned in width columns (written whole when longer). Never a line end.
void ConWrite(const char* text, int width = 0);
void ConWriteBytes(const uint8_t* text, int length, int width = 0);
template <int N>
inline void ConWriteStr(const LString<N>& s, int width = 0) {
  ConWriteBytes(s.chars, StrLength(s), width);
}
void ConWriteInt(long value, int width = 0);

// Copies text as the console shows it: valid printable UTF-8 as it is, one '?' for each control
// byte, C1 control or byte outside UTF-8. Never longer than the text. Writes at most
// capacity - 1 bytes and a terminating NUL; returns the bytes written.
int SafeText(const uint8_t* text, int length, char* out, int capacity);
void ConLineEnd();
void ConBell();
void ConDelay(int milliseconds);
void ConFlush();

// ---- Input -------------------------------------------------------------------------------
// One key without echo: a byte 0..255, or kEscapeKey for a key sequence.
int ConReadKey();
// ConReadKey, letters upper-cased.
int ConReadUpperKey();

// Reads one line with echo; keeps at most capacity bytes and drops the rest of the line.
void ConReadLineBytes(uint8_t* text, int capacity, int* length);
// True when the last line read was longer than it could keep.
bool ConLastLineWasCut();
template <int N>
inline void ConReadLine(LString<N>& s) {
  int length = 0;
  ConReadLineBytes(s.chars, N, &length);
  s.length = static_cast<uint8_t>(length);
}

// Reads a whole number in -32768..32767. Blank lines are skipped; any other answer that is
// not such a number writes a hint line and is read again. The rest of the line is dropped.
int16_t ConReadNumber();

// ---- Answers from elsewhere --------------------------------------------------------------
// A source of answers consulted before every key and line read, once the output is flushed:
// it returns the bytes of an answer (a key is one byte; a line comes without its line end) and
// their count, or -1 to leave the read to the keyboard. An answer is read through the same path
// as typed input and written where a typed answer would be echoed.
using AnswerSource = int (*)(bool line, uint8_t* out, int capacity);
void ConSetAnswerSource(AnswerSource source);
AnswerSource ConAnswerSource();
// Called by the answer source while it gives an answer: the answer reads as if it were typed,
// so it is not echoed (a key waited for in raw mode shows nothing on the screen).
void ConGivenAnswerIsTyped();

// The next byte of the input itself, under the answer source and not recorded (the answer made
// of it is recorded as it is read): a source that answers from a replay's recording reads it
// here. -1 at the end of input.
int ConReadInputByte();

// Called with every input byte the game consumes, typed or given, in the order consumed (the
// computer keeps the bytes of the turn under way, to play the turn again up to its question).
void ConSetInputWatcher(void (*watcher)(uint8_t byte));

// ---- Screens -----------------------------------------------------------------------------
// The local screen (this terminal), a remote one (the other player's terminal, on two screens)
// and the watchers' (what anyone may see of a game on two screens). Output goes to every screen
// being written to; a stretch meant for only some of them (a card one viewer may see and the
// other may not) is written with the others masked.
constexpr uint8_t kLocalScreen = 1;
constexpr uint8_t kRemoteScreen = 2;
constexpr uint8_t kWatchScreen = 4;
constexpr uint8_t kAllScreens = kLocalScreen | kRemoteScreen | kWatchScreen;

// A remote screen whose bytes leave through sink at every flush, with its own colours (on
// when colour), clearing (clear) and bell (terminal). A null sink detaches it.
void ConAttachRemoteScreen(void (*sink)(const char*, size_t), bool colour, bool clear,
                           bool terminal);
// The watchers' screen, whose bytes leave through sink at every flush, in colour, with clearing
// and no bell. A null sink detaches it.
void ConAttachWatchScreen(void (*sink)(const char*, size_t));
// The remote terminal was written anew: it shows no colours the console knows of.
void ConRemoteColoursUnknown();

// Output goes to screens (kLocalScreen, kRemoteScreen or both) from now on; returns the mask
// it replaces, to be given back.
uint8_t ConWriteTo(uint8_t screens);
// The screens written to now, of those there are (for working out a mask; give back the one
// ConWriteTo returns).
uint8_t ConScreensWritten();

// An answer typed at the keyboard is also written on screens, as a given answer is, for the
// player who watches it there (a key read raw shows on none; nothing by default).
void ConShowTypedAnswersOn(uint8_t screens);
// Called by the answer source while it gives an answer: it is written only on screens.
void ConGivenAnswerShownOn(uint8_t screens);

// Work done once at the start of Shutdown (told the code), before the output is flushed; the
// work added last is done first. Adding the same work again changes nothing.
void ConAddShutdownWork(void (*work)(int code));
// Async-signal-safe work a signal that ends the program does first (after the record's).
void ConSetEndingWork(void (*work)());

// Other descriptors served while the keyboard is waited for (see TermSetWaitWork).
struct pollfd;
void ConSetWaitWork(int (*fds)(struct pollfd* entries, int capacity),
                    void (*serve)(const struct pollfd* entries, int count));

// Forgets what was typed ahead at the terminal and not read yet (keys typed while the other
// player was asked are not answers) at the next read, before its question is shown, so
// nothing typed after it is lost.
void ConDropTypedAheadAtNextRead();
// True while the output leaves for a read: it ends with the question about to be asked.
bool ConFlushIsForRead();

// Marks where the block of the question about to be asked begins (a menu's board and status
// lines): a continue after a stop at its read writes the whole block again, not only its
// last line. Good until that read; a block already partly sent keeps only the line.
void ConMarkQuestionBlock();

// Muted, the console writes nothing at all (not even at a flush) and never delays.
void ConSetMuted(bool muted);
bool ConMuted();
