// The console writers and readers every part of the game prints and asks through.
#include "core/console.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/decimal.h"
#include "core/session_record.h"
#include "core/terminal.h"
#include "core/write_all.h"

namespace {

// Large enough for any screen of the game; a fuller buffer is flushed early.
constexpr size_t kOutputCapacity = 1 << 16;
char outBuffer[kOutputCapacity];
size_t outLength;

bool colourEnabled;  // colour escape sequences may be written
bool clearEnabled;   // the screen may be cleared: a real screen, or colour forced on
int textColour = PC_LIGHT_GREY;
int backColour = PC_BLACK;
int emittedText = -1;  // colours the terminal shows now; -1 = unknown
int emittedBack = -1;
bool atLineStart = true;
bool lastLineCut;  // the last line read was longer than its reader kept
void (*exitHook)(int);
bool muted;              // nothing is written, nothing delays
bool replayEchoesLines;  // a replay on a terminal writes the lines it reads as typed
bool dropAtNextRead;     // what was typed ahead goes before the next read's question shows
bool flushingForRead;    // the output leaving ends with a read's question
bool questionOwnLine;    // the question being read ended with its line (as it was asked)

// A game taken up again plays its record with the screen held back: what the screen shows is
// kept from its last clearing (a turn's start) and written once the record is spent.
constexpr size_t kHeldCapacity = 1 << 17;
bool resuming;  // the record is being played again
bool holding;   // the output is held, not written
char held[kHeldCapacity];
size_t heldLength;
size_t heldSkip;  // bytes at the buffer's start that came before the last clearing
void GoLive();

// A second screen: another player's terminal, fed through a sink. It has its own buffer and
// colours (its terminal may want none), and sees only what the screens written to name.
struct RemoteScreen {
  bool attached;
  void (*sink)(const char*, size_t);
  char buffer[kOutputCapacity];
  size_t length;
  bool colour;    // colour escape sequences may be written
  bool clear;     // the screen may be cleared
  bool terminal;  // the bell may ring
  int emittedText, emittedBack;
};
constexpr int kRemoteScreens = 2;  // the other player's screen, then the watchers'
RemoteScreen remotes[kRemoteScreens];
RemoteScreen& remote = remotes[0];

// The screen bit of remotes[index].
uint8_t RemoteBit(int index) {
  return static_cast<uint8_t>(kRemoteScreen << index);
}
uint8_t writeMask = kAllScreens;  // the screens written to now
uint8_t typedShownOn;             // the screens a keyboard's answer is written on
uint8_t givenShownOn;             // the screens the answer being given is written on
constexpr int kMostShutdownWork = 4;
void (*shutdownWork[kMostShutdownWork])(int code);
int shutdownWorkCount;
void (*endingWork)();

// An answer given by the answer source, served before the keyboard's bytes.
AnswerSource answerSource;
void (*inputWatcher)(uint8_t byte);
constexpr int kAnswerCapacity = 256;
uint8_t answerBytes[kAnswerCapacity + 1];  // the answer and, for a line, its line end
int answerLength;
int answerPos;
bool answerTyped;  // the answer being given reads as typed: no echo

// The screen line being written and the line before it, kept as they were written (escape
// sequences and all) so that a game stopped and continued at a question can write it again.
// The buffer holds the newest part of a line; what earlier flushes sent of it is carried.
constexpr int kScreenLineCapacity = 512;  // longer lines are no question and are not kept
struct ScreenLine {
  char bytes[kScreenLineCapacity];
  int length;
  bool cut;        // longer than kept
  int text, back;  // the colours the terminal showed as it began; -1 when not known
};
ScreenLine carried;                  // what earlier flushes sent of the line being written
ScreenLine lastLine;                 // the last line ended
constexpr long kBeganEarlier = -1;   // a line that began before the buffer's start: carried
constexpr long kKept = -2;           // the line before is kept in lastLine already
constexpr long kNoLine = -3;         // no line before since the screen was cleared
long lineBegin = kBeganEarlier;      // where the line being written begins in the buffer
long blockBegin = -1;                // where the marked question block begins, -1 for none
int blockText = -1, blockBack = -1;  // the colours the terminal showed as it began
long lineBeforeBegin = kNoLine;      // where the line before it began
int lineText = -1, lineBack = -1, lineBeforeText = -1, lineBeforeBack = -1;

// SGR codes of the sixteen PC colours as text colours; backgrounds use the first eight + 10.
constexpr int kSgrText[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr const char* kResetSequence = "\x1b[0m";

void PutLocal(const char* bytes, size_t length) {
  if (length > kOutputCapacity - outLength) ConFlush();
  if (length > kOutputCapacity) {  // never happens for the game's own text
    TermWrite(bytes, length);
    return;
  }
  std::memcpy(outBuffer + outLength, bytes, length);
  outLength += length;
}

void SendRemote() {
  for (RemoteScreen& screen : remotes) {
    if (screen.length == 0) continue;
    screen.sink(screen.buffer, screen.length);
    screen.length = 0;
  }
}

void PutOneRemote(RemoteScreen& screen, const char* bytes, size_t length) {
  if (length > kOutputCapacity - screen.length) {
    screen.sink(screen.buffer, screen.length);
    screen.length = 0;
  }
  if (length > kOutputCapacity) {
    screen.sink(bytes, length);
    return;
  }
  // Most writes are one byte: copied here, without a call.
  if (length == 1)
    screen.buffer[screen.length] = bytes[0];
  else
    std::memcpy(screen.buffer + screen.length, bytes, length);
  screen.length += length;
}

uint8_t attachedRemotes;  // the bits of the remote screens attached

bool WritesRemoteAt(int index) {
  return (writeMask & attachedRemotes & RemoteBit(index)) != 0;
}

// To every remote screen written to now; kept out of line, so that the local screen's write
// of a byte stays as small as it was with one screen.
[[gnu::noinline]] void PutRemote(const char* bytes, size_t length) {
  for (int index = 0; index < kRemoteScreens; ++index)
    if (WritesRemoteAt(index)) PutOneRemote(remotes[index], bytes, length);
}

bool WritesLocal() {
  return (writeMask & kLocalScreen) != 0;
}
bool WritesRemote() {
  return (writeMask & attachedRemotes) != 0;
}

// To every screen written to now.
void PutRaw(const char* bytes, size_t length) {
  if (WritesLocal()) PutLocal(bytes, length);
  if (WritesRemote()) PutRemote(bytes, length);
}

void PutByte(char byte) {
  PutRaw(&byte, 1);
}

constexpr int kColourSequenceCapacity = 2 * kIntTextCapacity + 4;  // ESC [ text ; back m

// The escape sequence that sets the text colour text and the background back, in out (16
// bytes at most).
int ColourSequence(int text, int back, char* out) {
  int used = 0;
  out[used++] = '\x1b';
  out[used++] = '[';
  used += FormatInt(kSgrText[text], out + used);
  out[used++] = ';';
  used += FormatInt(kSgrText[back] + 10, out + used);
  out[used++] = 'm';
  return used;
}

// The remote screens' colours brought in line; sequence holds length bytes of the sequence
// already made for the local screen, or is made here.
[[gnu::noinline]] void EmitRemoteColours(char* sequence, int length) {
  for (int index = 0; index < kRemoteScreens; ++index) {
    RemoteScreen& screen = remotes[index];
    if (!WritesRemoteAt(index) || !screen.colour ||
        (screen.emittedText == textColour && screen.emittedBack == backColour))
      continue;
    if (length == 0) length = ColourSequence(textColour, backColour, sequence);
    PutOneRemote(screen, sequence, static_cast<size_t>(length));
    screen.emittedText = textColour;
    screen.emittedBack = backColour;
  }
}

// Brings each written screen's colours in line with the current attribute before visible text.
void EmitColours() {
  char sequence[kColourSequenceCapacity];
  int length = 0;
  if (WritesLocal() && colourEnabled) {
    if (TermTakeResumed()) emittedText = emittedBack = -1;
    if (emittedText != textColour || emittedBack != backColour) {
      length = ColourSequence(textColour, backColour, sequence);
      PutLocal(sequence, static_cast<size_t>(length));
      emittedText = textColour;
      emittedBack = backColour;
      TermSetResetSequence(kResetSequence);
    }
  }
  if (WritesRemote()) EmitRemoteColours(sequence, length);
}

// Measures the character at text[0]: returns the bytes it takes and sets printable when
// it may be written as it is. Control bytes, DEL, C1 controls (one character of two bytes)
// and bytes outside valid UTF-8 (one byte each) are shown as '?'.
int NextGlyph(const uint8_t* text, int remaining, bool* printable) {
  uint8_t lead = text[0];
  *printable = false;
  if (lead < 0x20 || lead == 0x7F) return 1;
  if (lead < 0x80) {
    *printable = true;
    return 1;
  }
  int need;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (remaining < need || text[1] < low || text[1] > high) return 1;
  for (int i = 2; i < need; ++i) {
    if (text[i] < 0x80 || text[i] > 0xBF) return 1;
  }
  *printable = !(lead == 0xC2 && text[1] < 0xA0);  // U+0080..U+009F are C1 controls
  return need;
}

int GlyphCount(const uint8_t* text, int length) {
  int glyphs = 0;
  bool printable;
  for (int i = 0; i < length; i += NextGlyph(text + i, length - i, &printable)) ++glyphs;
  return glyphs;
}

void PutSpaces(int count) {
  for (int i = 0; i < count; ++i) PutByte(' ');
}

// Adds bytes to line (a line end and a bell among them are left out when it is written again).
void Append(ScreenLine& line, const char* bytes, long length) {
  if (length <= 0) return;
  long room = kScreenLineCapacity - line.length;
  if (length > room) {
    line.cut = true;
    length = room;
  }
  std::memcpy(line.bytes + line.length, bytes, static_cast<size_t>(length));
  line.length += static_cast<int>(length);
}

void StartLine(ScreenLine& line, int text, int back) {
  line.length = 0;
  line.cut = false;
  line.text = text;
  line.back = back;
}

// A screen line ended (or the screen was cleared, when cleared): the next begins here.
void LineEnded(bool cleared) {
  lineBeforeBegin = cleared ? kNoLine : lineBegin;
  lineBeforeText = lineText;
  lineBeforeBack = lineBack;
  lineBegin = static_cast<long>(outLength);
  lineText = emittedText;
  lineBack = emittedBack;
}

// Nothing is known of the screen's lines (a new console, or a buffer emptied unwritten).
void ForgetScreenLines() {
  StartLine(carried, -1, -1);
  StartLine(lastLine, -1, -1);
  lineBegin = kBeganEarlier;
  lineBeforeBegin = kKept;
}

// Before the buffer leaves: the lines it ends and begins are kept from it.
void KeepScreenLines() {
  if (lineBeforeBegin >= 0) {
    StartLine(lastLine, lineBeforeText, lineBeforeBack);
    Append(lastLine, outBuffer + lineBeforeBegin, lineBegin - lineBeforeBegin);
  } else if (lineBeforeBegin == kBeganEarlier) {
    lastLine = carried;
    Append(lastLine, outBuffer, lineBegin);
  } else if (lineBeforeBegin == kNoLine) {
    StartLine(lastLine, -1, -1);
  }
  if (lineBegin >= 0) {
    StartLine(carried, lineText, lineBack);
    Append(carried, outBuffer + lineBegin, static_cast<long>(outLength) - lineBegin);
  } else {
    Append(carried, outBuffer, static_cast<long>(outLength));
  }
  lineBegin = kBeganEarlier;
  lineBeforeBegin = kKept;
}

// The colours a redraw sets first, when known.
void PutRedrawColours(BoundedText& redraw, int text, int back) {
  if (!colourEnabled || text < 0 || back < 0) return;
  char sequence[kColourSequenceCapacity];
  Put(redraw, sequence, ColourSequence(text, back, sequence));
}

// The marked block, whole in the buffer about to leave: what a continue writes again. False
// when there is none or it does not fit.
bool OfferBlockForRedraw() {
  long begin = blockBegin;
  blockBegin = -1;
  if (begin < 0 || begin > static_cast<long>(outLength)) return false;
  static char text[kRedrawCapacity];
  BoundedText redraw = StartText(text, static_cast<int>(sizeof text));
  Put(redraw, "\r");
  PutRedrawColours(redraw, blockText, blockBack);
  for (size_t i = static_cast<size_t>(begin); i < outLength; ++i) {
    if (outBuffer[i] == '\a') continue;
    if (redraw.used + 1 >= redraw.capacity) return false;
    Put(redraw, outBuffer + i, 1);
  }
  TermSetRedraw(text, static_cast<size_t>(redraw.used));
  return true;
}

// Hands the terminal the question now on the screen, for a continue during the read that
// follows: the marked block, else the line being written, or the last line when the question
// ended with its line.
void OfferQuestionForRedraw() {
  if (!TermOutputIsTerminal() || muted) {
    blockBegin = -1;
    return;
  }
  if (OfferBlockForRedraw()) return;
  bool wholeLine = carried.length == 0;
  const ScreenLine& line = wholeLine ? lastLine : carried;
  if (line.cut || line.length == 0) {
    TermSetRedraw(nullptr, 0);
    return;
  }
  char text[kRedrawCapacity];
  BoundedText redraw = StartText(text, static_cast<int>(sizeof text));
  Put(redraw, "\r");
  PutRedrawColours(redraw, line.text, line.back);
  for (int i = 0; i < line.length; ++i) {
    if (line.bytes[i] != '\n' && line.bytes[i] != '\a') Put(redraw, line.bytes + i, 1);
  }
  if (wholeLine) Put(redraw, "\n");
  TermSetRedraw(text, static_cast<size_t>(redraw.used));
}

// What a signal that ends the program does first: async-signal-safe.
void EndingWork() {
  RecordFinishFromSignal();
  if (endingWork != nullptr) endingWork();
}

}  // namespace

// ---- Start and end -----------------------------------------------------------------------

void ConStartTerminal(ColourMode mode) {
  TermStartFds();
  TermSetPendingOutput(outBuffer, &outLength);
  TermSetEndingWork(EndingWork);  // a record ended by a signal is complete all the same
  // The environment is asked only about a screen: output to a pipe or a file is no screen.
  bool screen = false;
  if (TermOutputIsTerminal()) {
    const char* term = getenv("TERM");
    screen = !(term != nullptr && std::strcmp(term, "dumb") == 0);
  }
  bool colour = mode == COLOUR_ALWAYS;
  if (mode == COLOUR_AUTO && screen) {
    const char* noColour = getenv("NO_COLOR");
    colour = noColour == nullptr || noColour[0] == '\0';
  }
  colourEnabled = colour;
  // Players take turns at one screen, so it is cleared whatever the colours; a pipe or a file
  // gets the clearing only when escapes are asked for.
  clearEnabled = screen || mode == COLOUR_ALWAYS;
}

void ConStartMemory(const char* input, size_t length, void (*sink)(const char*, size_t),
                    bool colour) {
  TermStartMemory(input, length, sink);
  outLength = 0;
  colourEnabled = colour;
  clearEnabled = colour;
  textColour = PC_LIGHT_GREY;
  backColour = PC_BLACK;
  emittedText = emittedBack = -1;
  atLineStart = true;
  ForgetScreenLines();
  TermSetResetSequence(nullptr);
}

void ConReplayInput(const uint8_t* input, size_t length) {
  // On a terminal the lines typed then were echoed by it: a replay there writes them itself.
  replayEchoesLines = TermOutputIsTerminal();
  TermSetInputBytes(input, length);
}

void ConResumeInput(const uint8_t* input, size_t length) {
  ConReplayInput(input, length);
  TermGivenInputThenKeyboard();
  resuming = true;
  holding = true;
  if (length == 0) GoLive();
}

bool ConReplayInputLeft() {
  return TermGivenInputLeft();
}

void ConRefuseResume(const char* reason) {
  char text[kReplayProblemCapacity + 80];
  BoundedText line = StartText(text, static_cast<int>(sizeof text));
  Put(line, "vellumar: the record cannot be taken up: ");
  Put(line, reason);
  Put(line, "\n");
  WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
  Shutdown(2);
}

void ConSetInputRefill(size_t (*refill)(const char** input)) {
  TermSetMemoryRefill(refill);
}

void ConSetExitHook(void (*hook)(int code)) {
  exitHook = hook;
}

void Shutdown(int code) {
  // The latest first; each once, even when the work itself ends the program.
  while (shutdownWorkCount > 0) shutdownWork[--shutdownWorkCount](code);
  // The shell's prompt begins on a line of its own, not after the last question.
  if (TermOutputIsTerminal() && !atLineStart) ConLineEnd();
  ConFlush();
  bool recorded = RecordActive();
  RecordFinish();
  if (RecordLostReason() != 0) {
    char text[kReplayProblemCapacity];
    BoundedText line = StartText(text, kReplayProblemCapacity);
    Put(line, "vellumar: this session was not kept: ");
    Put(line, strerror(RecordLostReason()));
    Put(line, "\n");
    WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
  } else if (recorded && RecordWriteError() != 0) {
    char text[kReplayProblemCapacity];
    BoundedText line = StartText(text, kReplayProblemCapacity);
    Put(line, "vellumar: the session record is incomplete: ");
    Put(line, strerror(RecordWriteError()));
    Put(line, "\n");
    WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
  }
  TermRestore();
  if (exitHook != nullptr) exitHook(code);
  exit(code);
}

void ConRunAgain(char* const* arguments) {
  ConFlush();
  RecordFinish();
  TermRestore();
  execv("/proc/self/exe", arguments);
  char text[kReplayProblemCapacity];
  BoundedText line = StartText(text, kReplayProblemCapacity);
  Put(line, "vellumar: cannot run again: ");
  Put(line, strerror(errno));
  Put(line, "\n");
  WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
  if (exitHook != nullptr) exitHook(1);
  exit(1);
}

bool ConLastReadWasGiven() {
  return answerLength > 0;
}

void ConInputEnded() {
  RecordEndsAs(ENDING_STOPPED);  // no answer ended it: a game taken up again keeps them all
  if (!atLineStart) ConLineEnd();
  ConWrite("Input ended.");
  ConLineEnd();
  Shutdown(1);
}

// ---- Output ------------------------------------------------------------------------------

namespace {

// Keeps bytes of the held screen; when it is full its older half goes.
void Hold(const char* bytes, size_t length) {
  if (length >= kHeldCapacity) {
    bytes += length - kHeldCapacity / 2;
    length = kHeldCapacity / 2;
  }
  if (heldLength + length > kHeldCapacity) {
    size_t drop = heldLength + length - kHeldCapacity / 2;
    if (drop > heldLength) drop = heldLength;
    std::memmove(held, held + drop, heldLength - drop);
    heldLength -= drop;
  }
  std::memcpy(held + heldLength, bytes, length);
  heldLength += length;
}

// The buffer leaves; at a read the question it ends with is what a continue writes again, else
// nothing is.
void SendOutput(bool beforeRead) {
  if (muted) {
    outLength = 0;
    for (RemoteScreen& screen : remotes) screen.length = 0;
    return;
  }
  if (holding) {
    KeepScreenLines();
    blockBegin = -1;
    if (heldSkip < outLength) Hold(outBuffer + heldSkip, outLength - heldSkip);
    heldSkip = 0;
    outLength = 0;
    remote.length = 0;
    return;
  }
  if (beforeRead && dropAtNextRead) {
    dropAtNextRead = false;
    TermDropTypedAhead();
  }
  flushingForRead = beforeRead;
  SendRemote();
  flushingForRead = false;
  KeepScreenLines();
  // Set before the question leaves, so a stop the moment it is seen still has it.
  if (beforeRead) {
    OfferQuestionForRedraw();
  } else {
    blockBegin = -1;  // part of the block is gone: only its line can be written again
    TermSetRedraw(nullptr, 0);
  }
  TermWrite(outBuffer, outLength);
  outLength = 0;
  RecordFlush();
}

}  // namespace

void ConFlush() {
  SendOutput(false);
}

void ConClearScreen() {
  if (holding) {  // what was on the screen before is gone from it
    heldLength = 0;
    heldSkip = outLength;
    emittedText = emittedBack = -1;  // the held screen sets its own colours
  }
  if (muted) return;
  // A plain transcript has no screen to clear.
  uint8_t mask = writeMask;
  uint8_t clearing = clearEnabled ? kLocalScreen : 0;
  for (int index = 0; index < kRemoteScreens; ++index)
    if (remotes[index].clear) clearing = static_cast<uint8_t>(clearing | RemoteBit(index));
  writeMask = static_cast<uint8_t>(clearing & mask);
  if (writeMask != 0) {
    EmitColours();
    PutRaw("\x1b[2J\x1b[H", 7);
  }
  if (WritesLocal()) {
    atLineStart = true;
    LineEnded(true);
  }
  writeMask = mask;
}

void ConSetTextColour(int colour) {
  textColour = colour & 15;
}
int ConTextColour() {
  return textColour;
}
void ConSetBackground(int colour) {
  backColour = colour & 7;
}
int ConBackground() {
  return backColour;
}

int ConColumns() {
  int columns = WritesLocal() ? TermColumns() : 0;
  if (columns <= 0 || (WritesRemote() && columns > kKnownColumns)) columns = kKnownColumns;
  return columns;
}

void ConTallMode() {
  if (muted || !WritesLocal()) return;
  if (colourEnabled && TermOutputIsTerminal()) PutLocal("\x1b[8;50;80t", 10);
}

void ConWriteBytes(const uint8_t* text, int length, int width) {
  if (muted) return;
  if (length < 0) length = 0;
  int glyphs = GlyphCount(text, length);
  if (width > glyphs) PutSpaces(width - glyphs);
  if (glyphs == 0) return;
  if (WritesLocal()) atLineStart = false;
  if (textColour == PC_BLACK && backColour == PC_BLACK) {  // hidden text stays hidden
    PutSpaces(glyphs);
    return;
  }
  EmitColours();
  // Runs of printable glyphs leave in one write each; what is not printable shows as '?'.
  int run = 0;  // where the run being gathered begins
  for (int i = 0; i < length;) {
    bool printable;
    int step = NextGlyph(text + i, length - i, &printable);
    if (!printable) {
      if (i > run) PutRaw(reinterpret_cast<const char*>(text + run), static_cast<size_t>(i - run));
      PutByte('?');
      run = i + step;
    }
    i += step;
  }
  if (length > run)
    PutRaw(reinterpret_cast<const char*>(text + run), static_cast<size_t>(length - run));
}

int SafeText(const uint8_t* text, int length, char* out, int capacity) {
  int used = 0;
  for (int i = 0; i < length;) {
    bool printable;
    int step = NextGlyph(text + i, length - i, &printable);
    int needed = printable ? step : 1;
    if (used + needed > capacity - 1) break;
    if (printable) {
      std::memcpy(out + used, text + i, static_cast<size_t>(step));
    } else {
      out[used] = '?';
    }
    used += needed;
    i += step;
  }
  if (capacity > 0) out[used] = '\0';
  return used;
}

void ConWrite(const char* text, int width) {
  if (muted) return;  // not even measured
  ConWriteBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)), width);
}

void ConWriteInt(long value, int width) {
  if (muted) return;
  char text[kIntTextCapacity];
  int length = FormatInt(value, text);
  ConWriteBytes(reinterpret_cast<const uint8_t*>(text), length, width);
}

void ConLineEnd() {
  if (muted) return;
  PutByte('\n');
  if (!WritesLocal()) return;
  atLineStart = true;
  LineEnded(false);
}

void ConBell() {
  if (muted) return;
  if (WritesLocal() && TermOutputIsTerminal()) PutLocal("\a", 1);
  for (int index = 0; index < kRemoteScreens; ++index)
    if (WritesRemoteAt(index) && remotes[index].terminal) PutOneRemote(remotes[index], "\a", 1);
}

void ConDelay(int milliseconds) {
  if (!TermOutputIsTerminal() || muted || holding) return;
  ConFlush();
  TermSleep(milliseconds);
}

// ---- Input -------------------------------------------------------------------------------

namespace {

// The record of a game taken up again is spent: the held screen is written, the keyboard is
// read and the record written on from here.
void GoLive() {
  resuming = false;
  holding = false;
  replayEchoesLines = false;
  if (outLength > 0 && heldSkip < outLength) Hold(outBuffer + heldSkip, outLength - heldSkip);
  outLength = 0;
  heldSkip = 0;
  ForgetScreenLines();
  TermWrite(held, heldLength);
  heldLength = 0;
  RecordGoesLive();
}

// Every byte a line reader consumes goes into the session record, if one is written.
int RecordedByte(int byte) {
  if (byte >= 0) {
    uint8_t consumed = static_cast<uint8_t>(byte);
    RecordInput(&consumed, 1);
    if (inputWatcher != nullptr) inputWatcher(consumed);
  }
  if (resuming && answerPos >= answerLength && !TermGivenInputLeft()) GoLive();
  return byte;
}

// The next input byte: the given answer's first, then the keyboard's; -1 at the end of input.
int ReadByte() {
  if (answerPos < answerLength) return answerBytes[answerPos++];
  return TermReadByte();
}

int NextByteOrEnd() {
  int byte = ReadByte();
  if (byte < 0) ConInputEnded();
  return byte;
}

// A key or a line the keyboard gave, written on the other screens that show its answers (as
// a given answer is written on them). A key is the byte the game read.
// An answer written where it would be seen typed: on those of screens the question itself was
// written on, a key or a line. A line, and a key that answers a question ended with its line,
// end their line, so that what follows does not run on after them.
void WriteAnswerOn(uint8_t screens, const uint8_t* text, int length, bool line) {
  uint8_t mask = writeMask;
  writeMask = static_cast<uint8_t>(screens & mask);
  if (writeMask != 0) {
    ConWriteBytes(text, line ? length : 1);
    if (line || questionOwnLine) ConLineEnd();
  }
  writeMask = mask;
}

void ShowTypedAnswer(const uint8_t* text, int length, bool line) {
  if (typedShownOn == 0 || muted || !(remotes[0].attached || remotes[1].attached)) return;
  WriteAnswerOn(typedShownOn, text, length, line);
}

// Asks the answer source for the read about to start; a given answer is echoed at once, as
// the terminal would echo it, and then read like typed bytes.
void TakeGivenAnswer(bool line) {
  answerLength = answerPos = 0;
  if (answerSource == nullptr) return;
  answerTyped = false;
  givenShownOn = kAllScreens;
  int length = answerSource(line, answerBytes, kAnswerCapacity);
  if (length < 0) return;
  if (length > kAnswerCapacity) length = kAnswerCapacity;
  if (!line && length == 0) return;  // a key read needs a key
  if (!answerTyped) WriteAnswerOn(givenShownOn, answerBytes, length, line);
  if (line) answerBytes[length++] = '\n';
  answerLength = line ? length : 1;
}

}  // namespace

void ConSetAnswerSource(AnswerSource source) {
  answerSource = source;
  answerLength = answerPos = 0;
}

AnswerSource ConAnswerSource() {
  return answerSource;
}

void ConGivenAnswerIsTyped() {
  answerTyped = true;
}

void ConGivenAnswerShownOn(uint8_t screens) {
  givenShownOn = screens;
}

int ConReadInputByte() {
  return TermReadByte();
}

void ConSetInputWatcher(void (*watcher)(uint8_t byte)) {
  inputWatcher = watcher;
}

// ---- Screens -----------------------------------------------------------------------------

namespace {

void AttachAt(int index, void (*sink)(const char*, size_t), bool colour, bool clear,
              bool terminal) {
  RemoteScreen& screen = remotes[index];
  screen.attached = sink != nullptr;
  attachedRemotes = static_cast<uint8_t>(screen.attached ? attachedRemotes | RemoteBit(index)
                                                         : attachedRemotes & ~RemoteBit(index));
  screen.sink = sink;
  screen.length = 0;
  screen.colour = colour;
  screen.clear = clear;
  screen.terminal = terminal;
  screen.emittedText = screen.emittedBack = -1;
}

}  // namespace

void ConAttachRemoteScreen(void (*sink)(const char*, size_t), bool colour, bool clear,
                           bool terminal) {
  AttachAt(0, sink, colour, clear, terminal);
}

void ConAttachWatchScreen(void (*sink)(const char*, size_t)) {
  AttachAt(1, sink, true, true, false);
}

void ConRemoteColoursUnknown() {
  remote.emittedText = remote.emittedBack = -1;
}

uint8_t ConWriteTo(uint8_t screens) {
  uint8_t before = writeMask;
  writeMask = screens;
  return before;
}

uint8_t ConScreensWritten() {
  uint8_t there = kLocalScreen;
  for (int index = 0; index < kRemoteScreens; ++index)
    if (remotes[index].attached) there = static_cast<uint8_t>(there | RemoteBit(index));
  return writeMask & there;
}

void ConShowTypedAnswersOn(uint8_t screens) {
  typedShownOn = screens;
}

void ConAddShutdownWork(void (*work)(int code)) {
  for (int i = 0; i < shutdownWorkCount; ++i) {
    if (shutdownWork[i] == work) return;
  }
  if (shutdownWorkCount < kMostShutdownWork) shutdownWork[shutdownWorkCount++] = work;
}

void ConSetEndingWork(void (*work)()) {
  endingWork = work;
}

void ConSetWaitWork(int (*fds)(struct pollfd* entries, int capacity),
                    void (*serve)(const struct pollfd* entries, int count)) {
  TermSetWaitWork(fds, serve);
}

void ConDropTypedAheadAtNextRead() {
  dropAtNextRead = true;
}

bool ConFlushIsForRead() {
  return flushingForRead;
}

void ConMarkQuestionBlock() {
  if (muted || !WritesLocal()) return;
  blockBegin = static_cast<long>(outLength);
  blockText = emittedText;
  blockBack = emittedBack;
}

void ConSetMuted(bool mute) {
  muted = mute;
  if (mute) {
    outLength = 0;
    for (RemoteScreen& screen : remotes) screen.length = 0;
    ForgetScreenLines();
  }
}

bool ConMuted() {
  return muted;
}

// The keyboard is set for the read before the prompt leaves, so whatever is typed after the
// prompt appears is taken in the right mode. An answer given in the keyboard's place is asked
// for once the prompt is out, so a player watching sees the question while it is thought over.
int ConReadKey() {
  TermSetMode(TERM_RAW);
  questionOwnLine = atLineStart;  // whatever is written while the answer is waited for
  SendOutput(true);
  RecordAnswerBegins();
  TakeGivenAnswer(false);
  int key = NextByteOrEnd();
  // A cursor or function key sends Escape and a short sequence: report it as one key.
  if (key == kEscapeKey && answerLength == 0 && TermInputIsTerminal() && TermByteWaiting(30)) {
    int next = TermReadByte();
    if (next == '[' || next == 'O') {
      while (TermByteWaiting(30)) {
        int byte = TermReadByte();
        if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) break;
      }
    }
  }
  // The key as the game saw it: a whole sequence is recorded as the one Escape it reads as.
  RecordedByte(key);
  uint8_t shown = static_cast<uint8_t>(key);
  if (answerLength == 0) ShowTypedAnswer(&shown, 1, false);
  return key;
}

int ConReadUpperKey() {
  int key = ConReadKey();
  return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

void ConReadLineBytes(uint8_t* text, int capacity, int* length) {
  TermSetMode(TERM_COOKED);
  questionOwnLine = atLineStart;
  SendOutput(true);
  RecordAnswerBegins();
  TakeGivenAnswer(true);
  bool typed = answerLength == 0;
  bool echoes = replayEchoesLines;  // the last line played again is echoed as the others
  int kept = 0;
  int dropped = 0;
  int lastDropped = 0;
  int byte = RecordedByte(NextByteOrEnd());
  while (byte >= 0 && byte != '\n') {
    if (kept < capacity) {
      text[kept++] = static_cast<uint8_t>(byte);
    } else {
      ++dropped;
      lastDropped = byte;
    }
    byte = RecordedByte(ReadByte());  // an unfinished last line still counts as a line
  }
  // The record (and whoever keeps the input) gets the line end the input never gave, so that
  // what is answered after it is not read as more of this line.
  if (byte < 0) RecordedByte('\n');
  if (kept > 0 && kept <= capacity && text[kept - 1] == '\r') --kept;
  // A carriage return before the line end is no part of the line.
  lastLineCut = dropped > 1 || (dropped == 1 && lastDropped != '\r');
  *length = kept;
  if (typed) ShowTypedAnswer(text, kept, true);
  if (typed && echoes && !muted) WriteAnswerOn(kLocalScreen, text, kept, true);
  if (TermInputIsTerminal()) {  // the echoed Enter ended the screen line
    atLineStart = true;
    if (!muted) LineEnded(false);
    TermSetRedraw(nullptr, 0);  // the question is answered, the cursor on the next line
  }
}

bool ConLastLineWasCut() {
  return lastLineCut;
}

bool ConInputLeft() {
  return answerPos < answerLength || TermByteWaiting(0);
}

int16_t ConReadNumber() {
  for (;;) {
    uint8_t line[256];
    int length = 0;
    ConReadLineBytes(line, static_cast<int>(sizeof line), &length);
    int i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == length) continue;  // a blank line does not answer
    bool negative = false;
    if (line[i] == '-' || line[i] == '+') negative = line[i++] == '-';
    int digits = i;
    while (i < length && line[i] >= '0' && line[i] <= '9') ++i;
    bool ends = i == length || line[i] == ' ' || line[i] == '\t';
    uint64_t magnitude = 0;
    const uint64_t limit = static_cast<uint64_t>(INT16_MAX) + (negative ? 1 : 0);  // to INT16_MIN
    if (ends &&
        ParseUnsigned(reinterpret_cast<const char*>(line + digits), static_cast<size_t>(i - digits),
                      &magnitude) &&
        magnitude <= limit) {
      return static_cast<int16_t>(negative ? -static_cast<long>(magnitude)
                                           : static_cast<long>(magnitude));
    }
    ConWrite("Please type a whole number from -32768 to 32767.");
    ConLineEnd();
  }
}
