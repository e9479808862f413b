// Writing a session's record while it is played, reading a replay file back, and writing on
// into the record of a game taken up again.
#include "core/session_record.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/decimal.h"
#include "core/game_state.h"
#include "core/output_failure.h"
#include "core/outside_text.h"
#include "core/write_all.h"

namespace {

constexpr const char* kMagic = "vellumar replay ";
// The prefixes of the lines after the first two.
constexpr const char* kSeedPrefix = "seed ";
constexpr const char* kGamePrefix = "game ";
constexpr const char* kOptionPrefix = "option ";
constexpr const char* kKeysPrefix = "keys ";
constexpr const char* kLoadPrefix = "load ";
constexpr const char* kImagePrefix = "image ";
constexpr const char* kSavePrefix = "save ";
constexpr const char* kRefusedPrefix = "refused ";
constexpr const char* kThinkPrefix = "think ";
constexpr const char* kPlayerPrefix = "player ";
constexpr const char* kTurnPrefix = "turn ";
constexpr const char* kWonPrefix = "won ";
constexpr const char* kEndPrefix = "end ";
// How the end line says the session ended, by RecordEnding.
constexpr const char* kEndingWords[] = {"", "stopped", "quit", "back"};
constexpr int kLongestEndingWord = 7;
constexpr int kFirstVersion = 1;           // keys only, their hash alone checked
constexpr int kCheckedVersion = 3;         // the first whose every line carries its check
constexpr int kDataLineChars = 96;         // a keys or image line is broken after this many
constexpr size_t kPendingCapacity = 4096;  // input bytes held between two flushes
constexpr size_t kEncodedCapacity = 4096;  // encoded text written in one piece
constexpr size_t kLongestEscape = 4;       // "\xHH"
constexpr mode_t kRecordFileMode = 0600;   // a record holds both players' hands: its owner's
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
constexpr uint64_t kHashPrime = 0x100000001b3ull;
constexpr int kHashDigits = 16;
constexpr size_t kLineCheckLength = 1 + kHashDigits;  // " " and the check
constexpr size_t kRecordPathCapacity = PATH_MAX;   // the live record's name, for the line at exit
constexpr int kFullLineCapacity = PATH_MAX + 160;  // the line saying it is full

uint64_t HashBytes(uint64_t hash, const void* bytes, size_t length) {
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) hash = (hash ^ at[i]) * kHashPrime;
  return hash;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void PutHex(uint64_t value, char* out) {
  for (int i = 0; i < kHashDigits; ++i) out[i] = kHexDigits[(value >> (60 - 4 * i)) & 15];
}

// Which of a replay file's limits ended a record early.
enum RecordLimit { LIMIT_NONE, LIMIT_BYTES, LIMIT_FILES, LIMIT_CHOICES };

// One replay file being written: where to, and the totals its end line gives. It never grows
// past what a replay reads (kReplayFileCapacity bytes, kReplayMaxFiles load and save lines,
// kReplayMaxChoices think lines): the first item that would take it past one ends it at once,
// without that item.
struct RecordWriter {
  int fd;
  int version;
  uint64_t count;     // input bytes written so far
  uint64_t hash;      // their FNV-1a (what a first-version end line gives)
  uint64_t textHash;  // FNV-1a of every byte of the file composed so far
  int error;          // errno of the first failed write, 0 while all went well
  size_t written;     // bytes of the file composed so far
  int fileLines;      // its load and save lines
  int choices;        // its think lines
  RecordLimit limit;  // the limit that ended it early; LIMIT_NONE while it has not
};
constexpr RecordWriter kNoWriter = {-1, kReplayVersion, 0, kHashStart, kHashStart, 0, 0, 0,
                                    0,  LIMIT_NONE};

// ---- The live record of this run ----------------------------------------------------------
RecordWriter live = kNoWriter;
uint8_t pending[kPendingCapacity];    // input consumed since the last flush
volatile sig_atomic_t pendingLength;  // raised only after its byte is stored
volatile sig_atomic_t writing;        // a flush, a file line or the finish is under way
char livePath[kRecordPathCapacity];   // the name it was started with
volatile sig_atomic_t fullTold;       // the line saying it ended early was written
bool failureEndsGame = true;          // a failed write ends the game (else recording stops)
int lostReason;                       // why the session is not kept whole; 0 while it is
uint64_t inputSeen;                   // input bytes consumed in this run, replayed ones too
uint64_t answerStart;                 // input bytes before the answer read last
volatile sig_atomic_t endingChosen;   // RecordEnding the end line gives, ENDING_NONE: quit
uint64_t endingKeep;                  // the KEEP of an end line that takes answers back

// A game taken up again: its record is played before the game goes live.
bool resumeHeld;   // the record is being played again: nothing is written
size_t resumeCut;  // where the file is cut back to as the game goes live
const int* resumeChoices;
int resumeChoiceCount;
int resumeChoiceNext;

// ---- Replay files read ---------------------------------------------------------------------
// One byte more than the largest file, so that a file that grew after fstat is still refused.
char replayText[kReplayFileCapacity + 1];
// The decoded input of the replay parsed last; never longer than its text.
uint8_t replayInput[kReplayFileCapacity + 1];
ReplayFile replayFiles[kReplayMaxFiles];
int replayChoices[kReplayMaxChoices];

// The replay whose deck-file transfers a session plays now, and the next one it takes.
const Replay* playedFrom;
int nextFile;

// The saves of a first-version replay, for its own later loads.
struct KeptSave {
  char name[kReplayNameCapacity + 1];
  uint8_t image[kReplayKeptImageCapacity];
  size_t length;
};
KeptSave keptSaves[kReplayKeptSaves];
int keptCount;
int nextKept;  // the slot a save of a new name takes next

KeptSave* FindKept(const char* name) {
  for (int i = 0; i < keptCount; ++i) {
    if (std::strcmp(keptSaves[i].name, name) == 0) return &keptSaves[i];
  }
  return nullptr;
}

// The text one byte is written as; returns its length (1 to kLongestEscape).
int EncodeByte(uint8_t byte, char* out) {
  if (byte == '\\') {
    out[0] = out[1] = '\\';
    return 2;
  }
  if (byte == '\n') {
    out[0] = '\\';
    out[1] = 'n';
    return 2;
  }
  if (byte >= 0x20 && byte <= 0x7E) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHexDigits[byte >> 4];
  out[3] = kHexDigits[byte & 15];
  return 4;
}

// The bytes a line's end takes after its text: its check (from the third version) and '\n'.
size_t LineEndLength(const RecordWriter& writer) {
  return (writer.version >= kCheckedVersion ? kLineCheckLength : 0) + 1;
}

// Ends the line whose text is out[start..*used): its check, from the third version, and its
// line end. Every byte composed is hashed here, in the order of the file.
void FinishLine(RecordWriter& writer, char* out, size_t start, size_t* used) {
  if (writer.version >= kCheckedVersion) {
    uint64_t check = HashBytes(writer.textHash, out + start, *used - start);
    out[(*used)++] = ' ';
    PutHex(check, out + *used);
    *used += kHashDigits;
  }
  out[(*used)++] = '\n';
  writer.textHash = HashBytes(writer.textHash, out + start, *used - start);
  writer.written += *used - start;
}

// Writes composed lines; a failure is kept in writer.error and stops every later write.
void WriteOut(RecordWriter& writer, const char* bytes, size_t length) {
  if (writer.fd < 0 || writer.error != 0 || length == 0) return;
  if (!WriteAll(writer.fd, bytes, length)) writer.error = errno;
}

// One line of prefix and the encoded word, never broken, into out; returns its length.
size_t EncodeWordLine(const RecordWriter& writer, const char* prefix, const char* word,
                      char out[kEncodedCapacity]) {
  size_t used = std::strlen(prefix);
  std::memcpy(out, prefix, used);
  size_t room = kEncodedCapacity - LineEndLength(writer);
  for (const char* c = word; *c != '\0' && used + kLongestEscape < room; ++c)
    used += static_cast<size_t>(EncodeByte(static_cast<uint8_t>(*c), out + used));
  return used;
}

void WriteWordLine(RecordWriter& writer, const char* prefix, const char* word) {
  char out[kEncodedCapacity];
  size_t used = EncodeWordLine(writer, prefix, word, out);
  FinishLine(writer, out, 0, &used);
  WriteOut(writer, out, used);
}

// Where the data line that starts at bytes[from] ends (one past its last byte), and in chars
// the characters its bytes are written as: a line ends after kDataLineChars characters, after
// each line end of the input when they are keys, and always at the end of the bytes.
size_t DataLineEnd(const uint8_t* bytes, size_t length, size_t from, bool keys, size_t* chars) {
  char scratch[kLongestEscape];
  size_t lineChars = 0;
  size_t at = from;
  while (at < length) {
    uint8_t byte = bytes[at++];
    lineChars += static_cast<size_t>(EncodeByte(byte, scratch));
    if ((keys && byte == '\n') || lineChars >= static_cast<size_t>(kDataLineChars)) break;
  }
  *chars = lineChars;
  return at;
}

// The bytes of the file the data lines of bytes take, with their prefixes and line ends.
size_t DataLinesLength(const RecordWriter& writer, const char* prefix, const uint8_t* bytes,
                       size_t length, bool keys) {
  size_t prefixLength = std::strlen(prefix);
  size_t total = 0;
  for (size_t at = 0; at < length;) {
    size_t chars = 0;
    at = DataLineEnd(bytes, length, at, keys, &chars);
    total += prefixLength + chars + LineEndLength(writer);
  }
  return total;
}

// The length of the longest end line that gives count input bytes.
size_t EndLineLength(const RecordWriter& writer, uint64_t count) {
  char digits[kIntTextCapacity];
  size_t countLength = static_cast<size_t>(FormatUnsigned(count, digits));
  if (writer.version < kCheckedVersion)
    return std::strlen(kEndPrefix) + countLength + 1 + kHashDigits + 1;
  return std::strlen(kEndPrefix) + countLength + 1 + kLongestEndingWord + 1 + countLength +
         LineEndLength(writer);
}

// Whether length more bytes, holding input bytes that bring the count to countAfter, still
// leave room for the end line that follows them, within the bytes a replay reads.
bool Fits(const RecordWriter& writer, size_t length, uint64_t countAfter) {
  return writer.written + length + EndLineLength(writer, countAfter) <= kReplayFileCapacity;
}

void EndRecord(RecordWriter& writer, RecordEnding ending, uint64_t keep);

// The item about to be written does not fit: the record ends here, whole, without it.
void EndAtLimit(RecordWriter& writer, RecordLimit limit) {
  EndRecord(writer, ENDING_STOPPED, writer.count);
  writer.limit = limit;
}

// Bytes as data lines of prefix and encoded text. Keys count into the end line's totals and
// are taken line by line: the first line that would not fit ends the record before it, and
// the rest of the keys are not written (false).
bool WriteDataLines(RecordWriter& writer, const char* prefix, const uint8_t* bytes, size_t length,
                    bool keys) {
  char out[kEncodedCapacity];
  size_t prefixLength = std::strlen(prefix);
  size_t used = 0;
  for (size_t at = 0; at < length;) {
    size_t chars = 0;
    size_t end = DataLineEnd(bytes, length, at, keys, &chars);
    size_t lineLength = prefixLength + chars + LineEndLength(writer);
    if (keys && !Fits(writer, lineLength, writer.count + (end - at))) {
      WriteOut(writer, out, used);
      EndAtLimit(writer, LIMIT_BYTES);
      return false;
    }
    if (used + lineLength > sizeof out) {
      WriteOut(writer, out, used);
      used = 0;
    }
    size_t start = used;
    std::memcpy(out + used, prefix, prefixLength);
    used += prefixLength;
    for (size_t i = at; i < end; ++i) used += static_cast<size_t>(EncodeByte(bytes[i], out + used));
    FinishLine(writer, out, start, &used);
    if (keys) {
      writer.hash = HashBytes(writer.hash, bytes + at, end - at);
      writer.count += end - at;
    }
    at = end;
  }
  WriteOut(writer, out, used);
  return true;
}

// Whether an item of length bytes may be written (a file item counts against the load and save
// lines, a choice against the think lines): when it would pass a limit the record ends here
// instead, without it.
bool TakeItem(RecordWriter& writer, size_t length, bool fileItem, bool choice) {
  if (writer.fd < 0) return false;
  if (fileItem && writer.fileLines == kReplayMaxFiles) {
    EndAtLimit(writer, LIMIT_FILES);
    return false;
  }
  if (choice && writer.choices == kReplayMaxChoices) {
    EndAtLimit(writer, LIMIT_CHOICES);
    return false;
  }
  if (!Fits(writer, length, writer.count)) {
    EndAtLimit(writer, LIMIT_BYTES);
    return false;
  }
  if (fileItem) ++writer.fileLines;
  if (choice) ++writer.choices;
  return true;
}

// Opens path and writes the lines before the keys. A live record is only ever a new file
// (an existing name, a symbolic link included, is refused with EEXIST); a written-at-once file
// replaces what path held. False with errno when it cannot.
bool BeginRecord(RecordWriter& writer, const char* path, uint64_t seed, const char* const* options,
                 int optionCount, int version, bool onlyNew) {
  writer = kNoWriter;
  writer.version = version;
  if (optionCount < 0 || optionCount > kReplayMaxOptions) {
    errno = E2BIG;
    return false;
  }
  for (int i = 0; i < optionCount; ++i) {
    size_t length = std::strlen(options[i]);
    if (length == 0 || length > static_cast<size_t>(kReplayOptionCapacity)) {
      errno = E2BIG;
      return false;
    }
  }
  int how = onlyNew ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
  writer.fd = open(path, O_WRONLY | how | O_CLOEXEC, kRecordFileMode);
  if (writer.fd < 0) return false;
  // A closed standard stream must not become the record: the screen would write into it.
  if (writer.fd <= STDERR_FILENO) {
    int moved = fcntl(writer.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int reason = errno;
    close(writer.fd);
    writer.fd = moved;
    errno = reason;
    if (moved < 0) return false;
  }
  char head[128];
  size_t used = 0;
  BoundedText line = StartText(head, sizeof head);
  Put(line, kMagic);
  PutInt(line, version);
  used = static_cast<size_t>(line.used);
  FinishLine(writer, head, 0, &used);
  size_t start = used;
  line = BoundedText{head, static_cast<int>(sizeof head), static_cast<int>(used)};
  Put(line, kSeedPrefix);
  char digits[kIntTextCapacity];
  Put(line, digits, FormatUnsigned(seed, digits));
  used = static_cast<size_t>(line.used);
  FinishLine(writer, head, start, &used);
  if (version >= kCheckedVersion) {
    start = used;
    line = BoundedText{head, static_cast<int>(sizeof head), static_cast<int>(used)};
    Put(line, kGamePrefix);
    Put(line, kVersionTag);
    Put(line, " ");
    PutInt(line, optionCount);
    used = static_cast<size_t>(line.used);
    FinishLine(writer, head, start, &used);
  }
  WriteOut(writer, head, used);
  for (int i = 0; i < optionCount; ++i) WriteWordLine(writer, kOptionPrefix, options[i]);
  if (writer.error != 0) {
    int reason = writer.error;
    close(writer.fd);
    writer.fd = -1;
    errno = reason;
    return false;
  }
  return true;
}

// Writes the end line, syncs and closes; the error of any failed write stays in writer.error.
// The first version's end line gives the keys' hash, the second's the hash of the file before
// it; the third's says how the session ended and what a game taken up again keeps.
void EndRecord(RecordWriter& writer, RecordEnding ending, uint64_t keep) {
  if (writer.fd < 0) return;
  char out[128];
  size_t used = std::strlen(kEndPrefix);
  std::memcpy(out, kEndPrefix, used);
  used += static_cast<size_t>(FormatUnsigned(writer.count, out + used));
  out[used++] = ' ';
  if (writer.version >= kCheckedVersion) {
    const char* word = kEndingWords[ending];
    std::memcpy(out + used, word, std::strlen(word));
    used += std::strlen(word);
    out[used++] = ' ';
    used +=
        static_cast<size_t>(FormatUnsigned(keep < writer.count ? keep : writer.count, out + used));
  } else {
    PutHex(writer.version == kFirstVersion ? writer.hash : writer.textHash, out + used);
    used += kHashDigits;
  }
  FinishLine(writer, out, 0, &used);
  WriteOut(writer, out, used);
  if (fsync(writer.fd) != 0 && writer.error == 0 && errno != EINVAL) writer.error = errno;
  if (close(writer.fd) != 0 && writer.error == 0) writer.error = errno;
  writer.fd = -1;
}

// The keys held so far into the live record; false when a flush or a finish is under way, or
// the record is being played again.
bool FlushPending() {
  if (live.fd < 0 || writing || resumeHeld) return false;
  writing = 1;
  if (pendingLength > 0)
    WriteDataLines(live, kKeysPrefix, pending, static_cast<size_t>(pendingLength), true);
  pendingLength = 0;
  writing = 0;
  return true;
}

// A live record that can no longer be written ends the game: playing on would lose the rest.
// So does one whose end line failed as it came to a limit. A kept record that need not end the
// game stops instead, whole up to its last line, and the end says the session was not kept.
void EndIfRecordFailed() {
  if ((live.fd < 0 && live.limit == LIMIT_NONE) || live.error == 0) return;
  if (failureEndsGame) EndForFailedOutput("the session record", live.error);
  if (lostReason == 0) lostReason = live.error;
  if (live.fd >= 0) close(live.fd);
  live.fd = -1;
}

// Once, when the live record ended early at a limit (and was then written whole): a line on
// standard error saying so. Async-signal-safe: it formats into a fixed buffer and writes.
void TellIfFull() {
  if (live.limit == LIMIT_NONE || live.error != 0 || fullTold) return;
  fullTold = 1;
  char text[kFullLineCapacity];
  BoundedText line = StartText(text, kFullLineCapacity);
  Put(line, "vellumar: the session record ");
  PutOutsideText(line, livePath);
  Put(line, " is full (a replay file holds at most ");
  if (live.limit == LIMIT_FILES) {
    PutInt(line, kReplayMaxFiles);
    Put(line, " deck-file loads and saves");
  } else if (live.limit == LIMIT_CHOICES) {
    PutInt(line, kReplayMaxChoices);
    Put(line, " choices of the computer");
  } else {
    char digits[kIntTextCapacity];
    Put(line, digits, FormatUnsigned(kReplayFileCapacity, digits));
    Put(line, " bytes");
  }
  Put(line, "): the rest of the session was not recorded\n");
  WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
}

// One note line of the live record (a think, player, turn or won line), after the keys before
// it; choice counts it against the think lines.
void WriteNote(const char* prefix, const char* word, bool choice) {
  if (live.version < kCheckedVersion || !FlushPending()) return;
  writing = 1;
  char out[kEncodedCapacity];
  size_t used = EncodeWordLine(live, prefix, word, out);
  if (TakeItem(live, used + LineEndLength(live), false, choice)) {
    FinishLine(live, out, 0, &used);
    WriteOut(live, out, used);
  }
  writing = 0;
  EndIfRecordFailed();
}

// ---- Reading -------------------------------------------------------------------------------

// Writes why a file is refused: the line it is refused at (when lineNumber > 0), the reason
// and detailLength bytes of detail, which need not end in a NUL.
bool Refuse(char* problem, long lineNumber, const char* reason, const char* detail = "",
            int detailLength = -1) {
  BoundedText line = StartText(problem, kReplayProblemCapacity);
  if (lineNumber > 0) {
    Put(line, "line ");
    PutInt(line, lineNumber);
    Put(line, ": ");
  }
  Put(line, reason);
  if (detailLength < 0) {
    Put(line, detail);
  } else {
    Put(line, detail, detailLength);
  }
  return false;
}

bool StartsWith(const char* text, size_t length, const char* prefix) {
  size_t prefixLength = std::strlen(prefix);
  return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 16 lower-case hex digits, as the writer puts them.
bool ParseHex(const char* text, uint64_t* value) {
  uint64_t result = 0;
  for (int i = 0; i < kHashDigits; ++i) {
    int digit = HexValue(text[i]);
    if (digit < 0 || (text[i] >= 'A' && text[i] <= 'F')) return false;
    result = result * 16 + static_cast<uint64_t>(digit);
  }
  *value = result;
  return true;
}

// Decodes text[0..length) to out, which may be text itself (the decoding is never longer).
// Returns the decoded length, or -1 at a broken escape.
long DecodeText(const char* text, size_t length, char* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c != '\\') {
      out[used++] = c;
      continue;
    }
    if (i + 1 >= length) return -1;
    char kind = text[++i];
    if (kind == '\\') {
      out[used++] = '\\';
    } else if (kind == 'n') {
      out[used++] = '\n';
    } else if (kind == 'x' && i + 2 < length && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out[used++] = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      return -1;
    }
  }
  return static_cast<long>(used);
}

// Where a game taken up again would write on: after the last whole keys line read so far.
struct ResumeMark {
  size_t offset;
  uint64_t textHash;
  size_t inputLength;  // input bytes of the lines before offset
  size_t head;         // input bytes of the line at offset that are kept too
  int fileCount;
  int choiceCount;
};

// A replay file being parsed: where the parse stands, and what it has gathered.
struct Reading {
  char* text;
  size_t length;
  Replay* replay;
  char* problem;
  uint64_t stopAt;  // input bytes past which nothing is read
  long lineNumber;
  char* line;  // the line being parsed, without its check and its '\n'
  size_t lineLength;
  size_t lineStart;     // where it begins in text
  bool pastOptions;     // a keys or file line was seen: options come before them
  uint64_t keysHash;    // FNV-1a of the decoded keys
  uint64_t textHash;    // FNV-1a of the text before the line being parsed
  ReplayFile* open;     // the last load or save, which image and refused lines belong to
  size_t imageEnd;      // where the open load's image is decoded to next, inside text
  long optionsDue;      // option lines the game line announced (third version)
  bool stopped;         // the input came to stopAt: nothing more is read
  bool keysEnded;       // the line just parsed was a whole keys line
  uint64_t hashBefore;  // textHash before the line being parsed
  ResumeMark mark;
};

bool RefuseLine(Reading& r, const char* reason) {
  return Refuse(r.problem, r.lineNumber, reason);
}

bool Checked(const Reading& r) {
  return r.replay->version >= kCheckedVersion;
}

// The line's text after its prefix.
char* Rest(Reading& r, const char* prefix, size_t* length) {
  size_t skip = std::strlen(prefix);
  *length = r.lineLength - skip;
  return r.line + skip;
}

void SetMark(Reading& r, size_t offset) {
  r.mark = ResumeMark{offset, r.textHash,          r.replay->inputLength,
                      0,      r.replay->fileCount, r.replay->choiceCount};
}

bool ParseMagicLine(Reading& r) {
  uint64_t version = 0;
  if (!StartsWith(r.line, r.lineLength, kMagic)) return Refuse(r.problem, 0, "not a replay file");
  size_t length = 0;
  char* digits = Rest(r, kMagic, &length);
  if (!ParseUnsigned(digits, length, &version)) return Refuse(r.problem, 0, "not a replay file");
  if (version < static_cast<uint64_t>(kFirstVersion) ||
      version > static_cast<uint64_t>(kReplayVersion))
    return Refuse(r.problem, 0, "a format version this game does not know: ", digits,
                  static_cast<int>(length));
  r.replay->version = static_cast<int>(version);
  return true;
}

bool ParseSeedLine(Reading& r) {
  size_t length = 0;
  char* digits = Rest(r, kSeedPrefix, &length);
  if (!StartsWith(r.line, r.lineLength, kSeedPrefix) ||
      !ParseUnsigned(digits, length, &r.replay->seed))
    return RefuseLine(r, "the second line must be \"seed\" and a whole number");
  return true;
}

// "game TAG K": the tag of the game that wrote the file and its option lines' count.
bool ParseGameLine(Reading& r) {
  constexpr const char* kBadGame = "the third line must be \"game\", a version tag and a count";
  if (!StartsWith(r.line, r.lineLength, kGamePrefix)) return RefuseLine(r, kBadGame);
  size_t length = 0;
  char* fields = Rest(r, kGamePrefix, &length);
  char* space = static_cast<char*>(std::memchr(fields, ' ', length));
  uint64_t count = 0;
  if (space == nullptr || space == fields ||
      !ParseUnsigned(space + 1, length - static_cast<size_t>(space + 1 - fields), &count) ||
      count > static_cast<uint64_t>(kReplayMaxOptions))
    return RefuseLine(r, kBadGame);
  *space = '\0';  // over the line's own text
  r.replay->gameTag = fields;
  r.optionsDue = static_cast<long>(count);
  return true;
}

// Decodes the line's text after prefix over the line itself, as a NUL-terminated word of
// 1 to capacity bytes without a NUL; null, with the refusal written, when it is none.
const char* DecodeWord(Reading& r, const char* prefix, long capacity, const char* what) {
  size_t length = 0;
  char* encoded = Rest(r, prefix, &length);
  long decoded = DecodeText(encoded, length, r.line);
  if (decoded < 0) {
    RefuseLine(r, "a broken escape");
    return nullptr;
  }
  if (decoded == 0 || decoded > capacity ||
      std::memchr(r.line, '\0', static_cast<size_t>(decoded)) != nullptr) {
    RefuseLine(r, what);
    return nullptr;
  }
  r.line[decoded] = '\0';  // over the line's own text, which is longer by its prefix
  return r.line;
}

bool ParseOptionLine(Reading& r) {
  if (r.pastOptions) return RefuseLine(r, "an option after the keys");
  if (r.replay->optionCount == kReplayMaxOptions) return RefuseLine(r, "too many options");
  if (Checked(r) && r.replay->optionCount == r.optionsDue)
    return RefuseLine(r, "more options than the game line says");
  const char* word =
      DecodeWord(r, kOptionPrefix, kReplayOptionCapacity, "an empty, overlong or broken option");
  if (word == nullptr) return false;
  r.replay->options[r.replay->optionCount++] = word;
  return true;
}

bool ParseKeysLine(Reading& r) {
  size_t length = 0;
  char* encoded = Rest(r, kKeysPrefix, &length);
  uint8_t* out = replayInput + r.replay->inputLength;
  long decoded = DecodeText(encoded, length, reinterpret_cast<char*>(out));
  if (decoded < 0) return RefuseLine(r, "a broken escape");
  uint64_t room = r.stopAt - r.replay->inputLength;
  if (static_cast<uint64_t>(decoded) > room) {
    // The line passes the input to keep: its head is kept, and written again from its start.
    SetMark(r, r.lineStart);
    r.mark.textHash = r.hashBefore;
    r.mark.head = static_cast<size_t>(room);
    r.replay->inputLength += static_cast<size_t>(room);
    r.stopped = true;
    return true;
  }
  r.keysHash = HashBytes(r.keysHash, out, static_cast<size_t>(decoded));
  r.replay->inputLength += static_cast<size_t>(decoded);
  r.keysEnded = true;  // the mark moves past it once the line is hashed
  r.stopped = r.replay->inputLength == r.stopAt;
  return true;
}

// A load or a save: a file transfer of the session, named as the game was given it.
bool ParseFileLine(Reading& r, bool save) {
  if (r.replay->fileCount == kReplayMaxFiles) return RefuseLine(r, "too many deck-file lines");
  const char* name = DecodeWord(r, save ? kSavePrefix : kLoadPrefix, kReplayNameCapacity,
                                "an empty, overlong or broken file name");
  if (name == nullptr) return false;
  ReplayFile& file = replayFiles[r.replay->fileCount++];
  file = ReplayFile{save, name, nullptr, 0, nullptr};
  r.open = &file;
  return true;
}

bool ParseLoadLine(Reading& r) {
  return ParseFileLine(r, false);
}
bool ParseSaveLine(Reading& r) {
  return ParseFileLine(r, true);
}

// Part of the image a load read; image lines follow their load line, one after another, and
// are decoded behind each other from the first one's start.
bool ParseImageLine(Reading& r) {
  ReplayFile* file = r.open;
  if (file == nullptr || file->save || file->refusal != nullptr)
    return RefuseLine(r, "an image line that follows no load");
  if (file->image == nullptr) {
    file->image = reinterpret_cast<const uint8_t*>(r.line);
    r.imageEnd = static_cast<size_t>(r.line - r.text);
  }
  size_t length = 0;
  char* encoded = Rest(r, kImagePrefix, &length);
  long decoded = DecodeText(encoded, length, r.text + r.imageEnd);
  if (decoded < 0) return RefuseLine(r, "a broken escape");
  r.imageEnd += static_cast<size_t>(decoded);
  file->imageLength += static_cast<size_t>(decoded);
  return true;
}

// The line the game showed when a load or save failed.
bool ParseRefusedLine(Reading& r) {
  ReplayFile* file = r.open;
  if (file == nullptr || file->image != nullptr || file->refusal != nullptr)
    return RefuseLine(r, "a refused line that follows no load or save");
  const char* line =
      DecodeWord(r, kRefusedPrefix, kReplayRefusalCapacity, "an empty, overlong or broken refusal");
  if (line == nullptr) return false;
  file->refusal = line;
  return true;
}

// A whole number, with a '-' before it when negative allows, of at most 9 digits.
bool ParseSmall(const char* text, size_t length, bool negative, long* value) {
  bool minus = negative && length > 0 && text[0] == '-';
  uint64_t magnitude = 0;
  if (minus) ++text, --length;
  if (length > 9 || !ParseUnsigned(text, length, &magnitude)) return false;
  *value = minus ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
  return true;
}

bool ParseThinkLine(Reading& r) {
  size_t length = 0;
  const char* digits = Rest(r, kThinkPrefix, &length);
  long choice = 0;
  if (!ParseSmall(digits, length, true, &choice) || choice < -1)
    return RefuseLine(r, "a think line must give a candidate");
  if (r.replay->choiceCount == kReplayMaxChoices) return RefuseLine(r, "too many think lines");
  replayChoices[r.replay->choiceCount++] = static_cast<int>(choice);
  return true;
}

// 0 or 1 at the start of text, then a blank when more follows.
bool ParsePlayerIndex(const char* text, size_t length, bool more, int* p) {
  if (length < 1 || (text[0] != '0' && text[0] != '1')) return false;
  if (more ? length < 3 || text[1] != ' ' : length != 1) return false;
  *p = text[0] - '0';
  return true;
}

bool ParsePlayerLine(Reading& r) {
  size_t length = 0;
  char* fields = Rest(r, kPlayerPrefix, &length);
  int p = 0;
  if (!ParsePlayerIndex(fields, length, true, &p))
    return RefuseLine(r, "a player line must give a player and a name");
  long decoded = DecodeText(fields + 2, length - 2, fields + 2);
  if (decoded < 0) return RefuseLine(r, "a broken escape");
  fields[2 + decoded] = '\0';  // over the line's own text, never longer decoded
  r.replay->names[p] = fields + 2;
  return true;
}

bool ParseTurnLine(Reading& r) {
  size_t length = 0;
  const char* digits = Rest(r, kTurnPrefix, &length);
  long turn = 0;
  if (!ParseSmall(digits, length, false, &turn))
    return RefuseLine(r, "a turn line must give a turn");
  r.replay->turnReached = turn;
  if (r.replay->lastWinner >= 0) r.replay->turnAfterWin = true;
  return true;
}

bool ParseWonLine(Reading& r) {
  size_t length = 0;
  const char* fields = Rest(r, kWonPrefix, &length);
  int p = 0;
  if (!ParsePlayerIndex(fields, length, false, &p))
    return RefuseLine(r, "a won line must give a player");
  ++r.replay->gamesWon[p];
  r.replay->lastWinner = p;
  r.replay->turnAfterWin = false;
  return true;
}

bool ParseEndLine(Reading& r) {
  constexpr const char* kBadEnd = "the end line must give a count and 16 hex digits";
  constexpr const char* kBadCheckedEnd = "the end line must give a count, how it ended and a count";
  size_t fieldsLength = 0;
  const char* fields = Rest(r, kEndPrefix, &fieldsLength);
  const void* space = std::memchr(fields, ' ', fieldsLength);
  uint64_t count = 0;
  size_t countLength = space == nullptr
                           ? fieldsLength
                           : static_cast<size_t>(static_cast<const char*>(space) - fields);
  bool checked = Checked(r);
  if (space == nullptr || !ParseUnsigned(fields, countLength, &count))
    return RefuseLine(r, checked ? kBadCheckedEnd : kBadEnd);
  if (count != r.replay->inputLength)
    return RefuseLine(r, "the keys are not as many as the end line says");
  const char* rest = fields + countLength + 1;
  size_t restLength = fieldsLength - countLength - 1;
  if (checked) {
    // Every line carried its check already: the end line says how the session ended.
    const char* blank = static_cast<const char*>(std::memchr(rest, ' ', restLength));
    uint64_t keep = 0;
    size_t wordLength = blank == nullptr ? 0 : static_cast<size_t>(blank - rest);
    int ending = ENDING_NONE;
    for (int e = ENDING_STOPPED; e <= ENDING_BACK; ++e) {
      if (wordLength == std::strlen(kEndingWords[e]) &&
          std::memcmp(rest, kEndingWords[e], wordLength) == 0)
        ending = e;
    }
    if (ending == ENDING_NONE || !ParseUnsigned(blank + 1, restLength - wordLength - 1, &keep) ||
        keep > count)
      return RefuseLine(r, kBadCheckedEnd);
    r.replay->ending = static_cast<RecordEnding>(ending);
    r.replay->keep = keep;
    return true;
  }
  uint64_t recorded = 0;
  if (restLength != static_cast<size_t>(kHashDigits) || !ParseHex(rest, &recorded))
    return RefuseLine(r, kBadEnd);
  bool first = r.replay->version == kFirstVersion;
  if (recorded != (first ? r.keysHash : r.textHash))
    return RefuseLine(
        r, first ? "the keys do not match their checksum" : "the file does not match its checksum");
  return true;
}

// The lines after the header, by their prefix, and the first version that holds each.
struct LineKind {
  const char* prefix;
  bool (*parse)(Reading&);
  int since;      // the first version that holds such lines
  bool bodyLine;  // options may no longer follow it
};
constexpr LineKind kLineKinds[] = {
    {kOptionPrefix, ParseOptionLine, 1, false}, {kKeysPrefix, ParseKeysLine, 1, true},
    {kLoadPrefix, ParseLoadLine, 2, true},      {kImagePrefix, ParseImageLine, 2, true},
    {kSavePrefix, ParseSaveLine, 2, true},      {kRefusedPrefix, ParseRefusedLine, 2, true},
    {kThinkPrefix, ParseThinkLine, 3, true},    {kPlayerPrefix, ParsePlayerLine, 3, true},
    {kTurnPrefix, ParseTurnLine, 3, true},      {kWonPrefix, ParseWonLine, 3, true},
};

// A load must have brought an image or a refusal by the time another line comes.
bool CloseOpenFile(Reading& r) {
  ReplayFile* file = r.open;
  r.open = nullptr;
  if (file == nullptr || file->save || file->image != nullptr || file->refusal != nullptr)
    return true;
  return RefuseLine(r, "a load that holds neither its image nor a refusal");
}

// Takes the next line: false when it is broken. r.line is null when the text has no more
// lines, or (from the third version) when what is left is a line cut short.
bool NextLine(Reading& r, size_t* at, bool* cut) {
  r.line = nullptr;
  *cut = false;
  if (*at == r.length) return true;
  char* start = r.text + *at;
  const void* found = std::memchr(start, '\n', r.length - *at);
  if (found == nullptr) {
    // Only the last line can be cut; from the third version that is what a kill leaves.
    if (r.lineNumber > 1 && Checked(r)) {
      *cut = true;
      return true;
    }
    return RefuseLine(r, "the last line is cut short");
  }
  r.line = start;
  r.lineStart = *at;
  r.lineLength = static_cast<size_t>(static_cast<const char*>(found) - start);
  for (size_t i = 0; i < r.lineLength; ++i) {
    if (start[i] < 0x20 || start[i] > 0x7E)
      return RefuseLine(r, "a byte that is not printable text");
  }
  *at += r.lineLength + 1;
  return true;
}

// From the third version: the line's check, which its text is then read without.
bool CheckLine(Reading& r) {
  uint64_t check = 0;
  if (r.lineLength < kLineCheckLength || r.line[r.lineLength - kLineCheckLength] != ' ' ||
      !ParseHex(r.line + r.lineLength - kHashDigits, &check))
    return RefuseLine(r, "damaged: the line has no check");
  r.lineLength -= kLineCheckLength;
  if (HashBytes(r.textHash, r.line, r.lineLength) != check)
    return RefuseLine(r, "damaged: the line does not match its check");
  return true;
}

// The magic line, read before the version is known; from the third version its check follows
// the version after a blank.
bool ParseFirstLine(Reading& r) {
  size_t whole = r.lineLength;
  size_t magicLength = std::strlen(kMagic);
  const char* blank = nullptr;
  if (StartsWith(r.line, whole, kMagic))
    blank = static_cast<const char*>(std::memchr(r.line + magicLength, ' ', whole - magicLength));
  if (blank != nullptr) r.lineLength = static_cast<size_t>(blank - r.line);
  if (!ParseMagicLine(r)) return false;
  if (Checked(r) != (blank != nullptr)) return Refuse(r.problem, 0, "not a replay file");
  if (!Checked(r)) return true;
  r.lineLength = whole;
  if (!CheckLine(r)) return false;
  if (r.lineLength != static_cast<size_t>(blank - r.line))
    return Refuse(r.problem, 0, "not a replay file");
  return true;
}

// The file holds no end line (third version): it is taken up to its last whole keys line, or
// refused when it was cut before its options were all written.
bool TakeUnfinished(Reading& r) {
  Replay* replay = r.replay;
  if (r.lineNumber <= 3 || replay->optionCount < r.optionsDue)
    return Refuse(r.problem, 0,
                  "the record was cut before its options were all written: it holds no game");
  replay->inputLength = r.mark.inputLength + r.mark.head;
  replay->fileCount = r.mark.fileCount;
  replay->choiceCount = r.mark.choiceCount;
  replay->keep = replay->inputLength;
  replay->resumeOffset = r.mark.offset;
  replay->resumeHash = r.mark.textHash;
  replay->resumeHead = r.mark.head;
  replay->resumeFileLines = r.mark.fileCount;
  return true;
}

}  // namespace

// ---- Recording -----------------------------------------------------------------------------

bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount,
                 bool failureEnds) {
  RecordDetach();
  BoundedText name = StartText(livePath, static_cast<int>(sizeof livePath));
  Put(name, path);
  failureEndsGame = failureEnds;
  inputSeen = answerStart = 0;
  endingChosen = ENDING_NONE;
  return BeginRecord(live, path, seed, options, optionCount, kReplayVersion, true);
}

void RecordInput(const uint8_t* bytes, int length) {
  if (length > 0) inputSeen += static_cast<uint64_t>(length);
  if (live.fd < 0 || resumeHeld) return;
  for (int i = 0; i < length; ++i) {
    if (static_cast<size_t>(pendingLength) == kPendingCapacity) RecordFlush();
    pending[pendingLength] = bytes[i];
    pendingLength = pendingLength + 1;
  }
}

void RecordFlush() {
  if (live.fd < 0 || pendingLength == 0) return;
  if (FlushPending()) EndIfRecordFailed();
}

// A load or a save and the line or lines after it, written only when all of them fit.
void RecordDeckFile(const char* prefix, const char* name, const uint8_t* image, size_t length,
                    const char* refusal) {
  if (!FlushPending()) return;
  writing = 1;
  char nameLine[kEncodedCapacity];
  char refusedLine[kEncodedCapacity];
  size_t nameUsed = EncodeWordLine(live, prefix, name, nameLine);
  size_t refusedUsed = 0;
  size_t restLength = 0;
  if (refusal != nullptr) {
    refusedUsed = EncodeWordLine(live, kRefusedPrefix, refusal, refusedLine);
    restLength = refusedUsed + LineEndLength(live);
  } else if (image != nullptr) {
    restLength = DataLinesLength(live, kImagePrefix, image, length, false);
  }
  if (TakeItem(live, nameUsed + LineEndLength(live) + restLength, true, false)) {
    FinishLine(live, nameLine, 0, &nameUsed);
    WriteOut(live, nameLine, nameUsed);
    if (refusal != nullptr) {
      FinishLine(live, refusedLine, 0, &refusedUsed);
      WriteOut(live, refusedLine, refusedUsed);
    } else if (image != nullptr) {
      WriteDataLines(live, kImagePrefix, image, length, false);
    }
  }
  writing = 0;
  EndIfRecordFailed();
}

void RecordDeckLoad(const char* name, const uint8_t* image, size_t length, const char* refusal) {
  RecordDeckFile(kLoadPrefix, name, image, length, refusal);
}

void RecordDeckSave(const char* name, const char* refusal) {
  RecordDeckFile(kSavePrefix, name, nullptr, 0, refusal);
}

void RecordChoice(int choice) {
  char digits[kIntTextCapacity];
  FormatInt(choice, digits);
  WriteNote(kThinkPrefix, digits, true);
}

void RecordPlayerName(int p, const uint8_t* name, int length) {
  char word[kReplayNameCapacity + 3];
  word[0] = static_cast<char>('0' + (p == 0 ? 0 : 1));
  word[1] = ' ';
  int kept = 0;
  // A NUL cannot be written in a word; it shows as '?' on the screen anyway.
  for (int i = 0; i < length && kept < kReplayNameCapacity; ++i)
    word[2 + kept++] = name[i] == 0 ? '?' : static_cast<char>(name[i]);
  word[2 + kept] = '\0';
  WriteNote(kPlayerPrefix, word, false);
}

void RecordTurn(long turn) {
  char digits[kIntTextCapacity];
  FormatInt(turn, digits);
  WriteNote(kTurnPrefix, digits, false);
  // A power cut loses at most the turn under way.
  if (live.fd >= 0 && !resumeHeld && fdatasync(live.fd) != 0 && errno != EINVAL &&
      live.error == 0) {
    live.error = errno;
    EndIfRecordFailed();
  }
}

void RecordGameWon(int p) {
  WriteNote(kWonPrefix, p == 0 ? "0" : "1", false);
  if (live.fd >= 0 && !resumeHeld) fdatasync(live.fd);
}

void RecordAnswerBegins() {
  answerStart = inputSeen;
}

uint64_t RecordInputPosition() {
  return inputSeen;
}

void RecordEndsAs(RecordEnding ending, uint64_t keep) {
  endingChosen = ending;
  endingKeep = keep;
}

namespace {

// The end line as the session ended: by its last answer unless told otherwise.
void FinishAs(RecordEnding ending) {
  if (FlushPending()) {
    writing = 1;
    uint64_t keep = ending == ENDING_STOPPED ? live.count
                    : ending == ENDING_BACK  ? endingKeep
                                             : answerStart;
    EndRecord(live, ending, keep);
    writing = 0;
  }
  TellIfFull();
}

}  // namespace

void RecordFinish() {
  // A signal that interrupts a flush cannot finish it: the file then ends without its end
  // line, which a reader takes as unfinished, up to its last whole keys line.
  RecordEnding ending = static_cast<RecordEnding>(endingChosen);
  FinishAs(ending == ENDING_NONE ? ENDING_QUIT : ending);
}

void RecordFinishFromSignal() {
  RecordEnding ending = static_cast<RecordEnding>(endingChosen);
  FinishAs(ending == ENDING_BACK ? ENDING_BACK : ENDING_STOPPED);
}

int RecordLostReason() {
  if (lostReason != 0) return lostReason;
  return !failureEndsGame && live.error != 0 ? live.error : 0;
}

void RecordNotStarted(int reason) {
  lostReason = reason;
}

void RecordDetach() {
  if (live.fd >= 0) close(live.fd);
  live.fd = -1;
  live.limit = LIMIT_NONE;
  pendingLength = 0;
  writing = 0;
  fullTold = 0;
  resumeHeld = false;
  resumeChoices = nullptr;
}

bool RecordFull() {
  return live.limit != LIMIT_NONE;
}

bool RecordIsFile(unsigned long device, unsigned long inode) {
  struct stat info;
  if (live.fd < 0 || fstat(live.fd, &info) != 0) return false;
  return static_cast<unsigned long>(info.st_dev) == device &&
         static_cast<unsigned long>(info.st_ino) == inode;
}

bool RecordActive() {
  return live.fd >= 0;
}

const char* RecordPath() {
  return live.fd >= 0 ? livePath : "";
}

int RecordWriteError() {
  return live.error;
}

bool WriteReplayFile(const char* path, uint64_t seed, const char* const* options, int optionCount,
                     const uint8_t* input, size_t length) {
  RecordWriter writer;
  if (!BeginRecord(writer, path, seed, options, optionCount, kFirstVersion, false)) return false;
  bool whole = WriteDataLines(writer, kKeysPrefix, input, length, true);
  EndRecord(writer, ENDING_STOPPED, writer.count);
  errno = writer.error != 0 ? writer.error : whole ? 0 : EFBIG;
  return writer.error == 0 && whole;
}

// ---- Taking a game up again ------------------------------------------------------------------

void RecordResume(int fd, const char* path, const Replay& replay, bool failureEnds) {
  RecordDetach();
  BoundedText name = StartText(livePath, static_cast<int>(sizeof livePath));
  Put(name, path);
  failureEndsGame = failureEnds;
  live = kNoWriter;
  live.fd = fd;
  live.version = replay.version;
  live.count = replay.inputLength - replay.resumeHead;
  live.textHash = replay.resumeHash;
  live.written = replay.resumeOffset;
  live.fileLines = replay.resumeFileLines;
  live.choices = replay.choiceCount;
  resumeCut = replay.resumeOffset;
  resumeHeld = true;
  resumeChoices = replay.choices;
  resumeChoiceCount = replay.choiceCount;
  resumeChoiceNext = 0;
  inputSeen = 0;
  // The head of the line the cut fell in is written again, as the record's next keys.
  const uint8_t* head = replay.input + replay.inputLength - replay.resumeHead;
  for (size_t i = 0; i < replay.resumeHead; ++i) pending[i] = head[i];
  pendingLength = static_cast<sig_atomic_t>(replay.resumeHead);
}

void RecordGoesLive() {
  if (!resumeHeld) return;
  resumeHeld = false;
  PlayFilesFromReplay(nullptr);
  if (live.fd < 0) return;
  // What the cut dropped is replaced by the continuation from here on.
  if (ftruncate(live.fd, static_cast<off_t>(resumeCut)) != 0 ||
      lseek(live.fd, 0, SEEK_END) != static_cast<off_t>(resumeCut)) {
    if (live.error == 0) live.error = errno != 0 ? errno : EIO;
  }
  if (live.error != 0) {
    EndIfRecordFailed();
    return;
  }
  RecordFlush();
}

bool TakeRecordedChoice(int* choice) {
  if (!resumeHeld || resumeChoices == nullptr || resumeChoiceNext >= resumeChoiceCount)
    return false;
  *choice = resumeChoices[resumeChoiceNext++];
  return true;
}

// ---- Replay --------------------------------------------------------------------------------

bool ParseReplay(char* text, size_t length, Replay* replay, char* problem, uint64_t stopAt) {
  *replay = Replay{};
  replay->input = replayInput;
  replay->choices = replayChoices;
  replay->names[0] = replay->names[1] = nullptr;
  replay->lastWinner = -1;
  if (length > kReplayFileCapacity) return Refuse(problem, 0, "the file is too large");
  replay->files = replayFiles;
  problem[0] = '\0';
  Reading r{};
  r.text = text;
  r.length = length;
  r.replay = replay;
  r.problem = problem;
  r.stopAt = stopAt;
  r.keysHash = r.textHash = kHashStart;
  size_t at = 0;
  for (r.lineNumber = 1;; ++r.lineNumber) {
    bool cut = false;
    if (!NextLine(r, &at, &cut)) return false;
    if (cut) return TakeUnfinished(r);
    if (r.line == nullptr) {
      if (Checked(r)) return TakeUnfinished(r);
      if (r.lineNumber <= 2) return Refuse(problem, 0, "the file is empty or holds no seed");
      return Refuse(problem, 0, "the recording is cut short (no end line)");
    }
    uint64_t hashBefore = r.textHash;
    r.hashBefore = hashBefore;
    if (r.lineNumber == 1) {
      if (!ParseFirstLine(r)) return false;
    } else if (Checked(r) && !CheckLine(r)) {
      return false;
    }
    // The second version's checksum covers everything before the end line, as written.
    r.textHash = HashBytes(r.textHash, text + r.lineStart, at - r.lineStart);
    if (r.lineNumber == 1) continue;
    if (r.lineNumber == 2) {
      if (!ParseSeedLine(r)) return false;
      SetMark(r, at);
      continue;
    }
    if (r.lineNumber == 3 && Checked(r)) {
      if (!ParseGameLine(r)) return false;
      SetMark(r, at);
      continue;
    }
    if (StartsWith(r.line, r.lineLength, kEndPrefix)) {
      r.textHash = hashBefore;
      if (Checked(r) && r.replay->optionCount < r.optionsDue)
        return RefuseLine(r, "fewer options than the game line says");
      if (!CloseOpenFile(r) || !ParseEndLine(r)) return false;
      if (at != length) return Refuse(problem, r.lineNumber + 1, "text after the end line");
      replay->ending = Checked(r) ? replay->ending : ENDING_STOPPED;
      if (!Checked(r)) replay->keep = replay->inputLength;
      // Read for a game taken up again: what follows its last keys line is done again.
      if (stopAt != UINT64_MAX) return TakeUnfinished(r);
      return true;
    }
    const LineKind* kind = nullptr;
    for (const LineKind& k : kLineKinds) {
      if (StartsWith(r.line, r.lineLength, k.prefix) && replay->version >= k.since) kind = &k;
    }
    if (kind == nullptr) return RefuseLine(r, "a line of a kind no replay file holds");
    if (kind->parse != ParseImageLine && kind->parse != ParseRefusedLine && !CloseOpenFile(r))
      return false;
    if (kind->bodyLine && Checked(r) && replay->optionCount < r.optionsDue)
      return RefuseLine(r, "fewer options than the game line says");
    r.keysEnded = false;
    if (!kind->parse(r)) return false;
    if (kind->parse == ParseOptionLine) SetMark(r, at);
    if (r.keysEnded) SetMark(r, at);
    r.pastOptions = r.pastOptions || kind->bodyLine;
    if (r.stopped) return TakeUnfinished(r);
  }
}

void PlayFilesFromReplay(const Replay* replay) {
  playedFrom = replay;
  nextFile = 0;
  keptCount = nextKept = 0;
}

void KeepReplayedSave(const char* name, const uint8_t* image, size_t length) {
  if (std::strlen(name) > static_cast<size_t>(kReplayNameCapacity) ||
      length > kReplayKeptImageCapacity)
    return;
  KeptSave* kept = FindKept(name);
  if (kept == nullptr) {
    kept = &keptSaves[nextKept];
    nextKept = (nextKept + 1) % kReplayKeptSaves;
    if (keptCount < kReplayKeptSaves) ++keptCount;
    std::strcpy(kept->name, name);
  }
  std::memcpy(kept->image, image, length);
  kept->length = length;
}

const uint8_t* KeptReplayedSave(const char* name, size_t* length) {
  const KeptSave* kept = FindKept(name);
  if (kept == nullptr) return nullptr;
  *length = kept->length;
  return kept->image;
}

bool ReplayingSession() {
  return playedFrom != nullptr;
}

bool ReplayHoldsFiles() {
  return playedFrom != nullptr && playedFrom->version != kFirstVersion;
}

const ReplayFile* NextReplayFile(bool save, const char* name) {
  if (!ReplayHoldsFiles() || nextFile >= playedFrom->fileCount) return nullptr;
  const ReplayFile& file = playedFrom->files[nextFile];
  if (file.save != save || std::strcmp(file.name, name) != 0) return nullptr;
  ++nextFile;
  return &file;
}

bool ReplayFilesAllTaken() {
  return ReplayHoldsFiles() && nextFile >= playedFrom->fileCount;
}

bool LoadReplay(const char* path, Replay* replay, char* problem, uint64_t stopAt) {
  problem[0] = '\0';
  // Non-blocking, so that naming a pipe cannot hang the start; fstat then refuses it.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Refuse(problem, 0, "cannot be opened: ", std::strerror(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Refuse(problem, 0, "not a regular file");
  }
  size_t got = 0;
  while (got < sizeof replayText) {
    ssize_t done = read(fd, replayText + got, sizeof replayText - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      int reason = errno;
      close(fd);
      return Refuse(problem, 0, "cannot be read: ", std::strerror(reason));
    }
    if (done == 0) break;
    got += static_cast<size_t>(done);
  }
  close(fd);
  if (got > kReplayFileCapacity) {
    char limit[kIntTextCapacity];
    FormatUnsigned(kReplayFileCapacity, limit);
    BoundedText line = StartText(problem, kReplayProblemCapacity);
    Put(line, "larger than ");
    Put(line, limit);
    Put(line, " bytes");
    return false;
  }
  return ParseReplay(replayText, got, replay, problem, stopAt);
}
