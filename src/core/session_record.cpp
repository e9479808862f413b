// Writing a session's record while it is played, and reading a replay file back.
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
#include "core/output_failure.h"
#include "core/outside_text.h"
#include "core/write_all.h"

namespace {

constexpr const char* kMagic = "vellumar replay ";
// The prefixes of the lines after the first two.
constexpr const char* kSeedPrefix = "seed ";
constexpr const char* kOptionPrefix = "option ";
constexpr const char* kKeysPrefix = "keys ";
constexpr const char* kLoadPrefix = "load ";
constexpr const char* kImagePrefix = "image ";
constexpr const char* kSavePrefix = "save ";
constexpr const char* kRefusedPrefix = "refused ";
constexpr const char* kEndPrefix = "end ";
constexpr int kFirstVersion = 1;           // keys only, their hash alone checked
constexpr int kDataLineChars = 96;         // a keys or image line is broken after this many
constexpr size_t kPendingCapacity = 4096;  // input bytes held between two flushes
constexpr size_t kEncodedCapacity = 4096;  // encoded text written in one piece
constexpr size_t kLongestEscape = 4;       // "\xHH"
constexpr mode_t kRecordFileMode = 0644;
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
constexpr uint64_t kHashPrime = 0x100000001b3ull;
constexpr int kHashDigits = 16;
constexpr size_t kRecordPathCapacity = PATH_MAX;   // the live record's name, for the line at exit
constexpr int kFullLineCapacity = PATH_MAX + 160;  // the line saying it is full

uint64_t HashBytes(uint64_t hash, const void* bytes, size_t length) {
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) hash = (hash ^ at[i]) * kHashPrime;
  return hash;
}

// Which of a replay file's limits ended a record early.
enum RecordLimit { LIMIT_NONE, LIMIT_BYTES, LIMIT_FILES };

// One replay file being written: where to, and the totals its end line gives. It never grows
// past what a replay reads (kReplayFileCapacity bytes, kReplayMaxFiles load and save lines):
// the first item that would take it past either ends it at once, without that item.
struct RecordWriter {
  int fd;
  int version;
  uint64_t count;     // input bytes written so far
  uint64_t hash;      // their FNV-1a (what a first-version end line gives)
  uint64_t textHash;  // FNV-1a of every byte of the file so far (what the end line gives)
  int error;          // errno of the first failed write, 0 while all went well
  size_t written;     // bytes of the file so far
  int fileLines;      // its load and save lines
  RecordLimit limit;  // the limit that ended it early; LIMIT_NONE while it has not
};
constexpr RecordWriter kNoWriter = {-1, kReplayVersion, 0, kHashStart, kHashStart, 0, 0,
                                    0,  LIMIT_NONE};

// ---- The live record of this run ----------------------------------------------------------
RecordWriter live = kNoWriter;
uint8_t pending[kPendingCapacity];    // input consumed since the last flush
volatile sig_atomic_t pendingLength;  // raised only after its byte is stored
volatile sig_atomic_t writing;        // a flush, a file line or the finish is under way
char livePath[kRecordPathCapacity];   // the name it was started with
volatile sig_atomic_t fullTold;       // the line saying it ended early was written

// ---- Replay files read ---------------------------------------------------------------------
// One byte more than the largest file, so that a file that grew after fstat is still refused.
char replayText[kReplayFileCapacity + 1];
// The decoded input of the replay parsed last; never longer than its text.
uint8_t replayInput[kReplayFileCapacity + 1];
ReplayFile replayFiles[kReplayMaxFiles];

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

constexpr char kHexDigits[] = "0123456789abcdef";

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

void WriteOut(RecordWriter& writer, const char* bytes, size_t length) {
  if (writer.fd < 0 || writer.error != 0) return;
  writer.textHash = HashBytes(writer.textHash, bytes, length);
  writer.written += length;
  if (!WriteAll(writer.fd, bytes, length)) writer.error = errno;
}

// One line of prefix and the encoded word, never broken, into out; returns its length.
size_t EncodeWordLine(const char* prefix, const char* word, char out[kEncodedCapacity]) {
  size_t used = std::strlen(prefix);
  std::memcpy(out, prefix, used);
  for (const char* c = word; *c != '\0' && used + kLongestEscape < kEncodedCapacity; ++c)
    used += static_cast<size_t>(EncodeByte(static_cast<uint8_t>(*c), out + used));
  out[used++] = '\n';
  return used;
}

void WriteWordLine(RecordWriter& writer, const char* prefix, const char* word) {
  char out[kEncodedCapacity];
  WriteOut(writer, out, EncodeWordLine(prefix, word, out));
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
size_t DataLinesLength(const char* prefix, const uint8_t* bytes, size_t length, bool keys) {
  size_t prefixLength = std::strlen(prefix);
  size_t total = 0;
  for (size_t at = 0; at < length;) {
    size_t chars = 0;
    at = DataLineEnd(bytes, length, at, keys, &chars);
    total += prefixLength + chars + 1;
  }
  return total;
}

// The length of the end line that gives count input bytes.
size_t EndLineLength(uint64_t count) {
  char digits[kIntTextCapacity];
  return std::strlen(kEndPrefix) + static_cast<size_t>(FormatUnsigned(count, digits)) + 1 +
         kHashDigits + 1;
}

// Whether length more bytes, holding input bytes that bring the count to countAfter, still
// leave room for the end line that follows them, within the bytes a replay reads.
bool Fits(const RecordWriter& writer, size_t length, uint64_t countAfter) {
  return writer.written + length + EndLineLength(countAfter) <= kReplayFileCapacity;
}

void EndRecord(RecordWriter& writer);

// The item about to be written does not fit: the record ends here, whole, without it.
void EndAtLimit(RecordWriter& writer, RecordLimit limit) {
  EndRecord(writer);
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
    size_t lineLength = prefixLength + chars + 1;
    if (keys && !Fits(writer, used + lineLength, writer.count + (end - at))) {
      WriteOut(writer, out, used);
      EndAtLimit(writer, LIMIT_BYTES);
      return false;
    }
    if (used + lineLength > sizeof out) {
      WriteOut(writer, out, used);
      used = 0;
    }
    std::memcpy(out + used, prefix, prefixLength);
    used += prefixLength;
    for (size_t i = at; i < end; ++i) used += static_cast<size_t>(EncodeByte(bytes[i], out + used));
    out[used++] = '\n';
    if (keys) {
      writer.hash = HashBytes(writer.hash, bytes + at, end - at);
      writer.count += end - at;
    }
    at = end;
  }
  if (used > 0) WriteOut(writer, out, used);
  return true;
}

// Whether a load or save of length bytes, its image or refused line included, may be written:
// when it would pass either limit the record ends here instead, without it.
bool TakeFileItem(RecordWriter& writer, size_t length) {
  if (writer.fd < 0) return false;
  if (writer.fileLines == kReplayMaxFiles) {
    EndAtLimit(writer, LIMIT_FILES);
    return false;
  }
  if (!Fits(writer, length, writer.count)) {
    EndAtLimit(writer, LIMIT_BYTES);
    return false;
  }
  ++writer.fileLines;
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
  char head[64];
  BoundedText line = StartText(head, sizeof head);
  Put(line, kMagic);
  PutInt(line, version);
  Put(line, "\n");
  Put(line, kSeedPrefix);
  char digits[kIntTextCapacity];
  Put(line, digits, FormatUnsigned(seed, digits));
  Put(line, "\n");
  WriteOut(writer, head, static_cast<size_t>(line.used));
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

// Writes the end line and closes; the error of any failed write stays in writer.error.
void EndRecord(RecordWriter& writer) {
  if (writer.fd < 0) return;
  uint64_t hash = writer.version == kFirstVersion ? writer.hash : writer.textHash;
  char out[64];
  size_t used = std::strlen(kEndPrefix);
  std::memcpy(out, kEndPrefix, used);
  used += static_cast<size_t>(FormatUnsigned(writer.count, out + used));
  out[used++] = ' ';
  for (int shift = 60; shift >= 0; shift -= 4) out[used++] = kHexDigits[(hash >> shift) & 15];
  out[used++] = '\n';
  WriteOut(writer, out, used);
  if (close(writer.fd) != 0 && writer.error == 0) writer.error = errno;
  writer.fd = -1;
}

// The keys held so far into the live record; false when a flush or a finish is under way.
bool FlushPending() {
  if (live.fd < 0 || writing) return false;
  writing = 1;
  if (pendingLength > 0)
    WriteDataLines(live, kKeysPrefix, pending, static_cast<size_t>(pendingLength), true);
  pendingLength = 0;
  writing = 0;
  return true;
}

// A live record that can no longer be written ends the game: playing on would lose the rest.
// So does one whose end line failed as it came to a limit.
void EndIfRecordFailed() {
  if ((live.fd >= 0 || live.limit != LIMIT_NONE) && live.error != 0)
    EndForFailedOutput("the session record", live.error);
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
  } else {
    char digits[kIntTextCapacity];
    Put(line, digits, FormatUnsigned(kReplayFileCapacity, digits));
    Put(line, " bytes");
  }
  Put(line, "): the rest of the session was not recorded\n");
  WriteAll(STDERR_FILENO, text, static_cast<size_t>(line.used));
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

// A replay file being parsed: where the parse stands, and what it has gathered.
struct Reading {
  char* text;
  size_t length;
  Replay* replay;
  char* problem;
  long lineNumber;
  char* line;  // the line being parsed, without its '\n'
  size_t lineLength;
  bool pastOptions;   // a keys or file line was seen: options come before them
  uint64_t keysHash;  // FNV-1a of the decoded keys
  uint64_t textHash;  // FNV-1a of the text before the line being parsed
  ReplayFile* open;   // the last load or save, which image and refused lines belong to
  size_t imageEnd;    // where the open load's image is decoded to next, inside text
};

bool RefuseLine(Reading& r, const char* reason) {
  return Refuse(r.problem, r.lineNumber, reason);
}

// The line's text after its prefix.
char* Rest(Reading& r, const char* prefix, size_t* length) {
  size_t skip = std::strlen(prefix);
  *length = r.lineLength - skip;
  return r.line + skip;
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
  r.keysHash = HashBytes(r.keysHash, out, static_cast<size_t>(decoded));
  r.replay->inputLength += static_cast<size_t>(decoded);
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

bool ParseEndLine(Reading& r) {
  constexpr const char* kBadEnd = "the end line must give a count and 16 hex digits";
  size_t fieldsLength = 0;
  const char* fields = Rest(r, kEndPrefix, &fieldsLength);
  const void* space = std::memchr(fields, ' ', fieldsLength);
  uint64_t count = 0;
  size_t countLength = space == nullptr
                           ? fieldsLength
                           : static_cast<size_t>(static_cast<const char*>(space) - fields);
  if (space == nullptr || !ParseUnsigned(fields, countLength, &count) ||
      fieldsLength - countLength - 1 != static_cast<size_t>(kHashDigits))
    return RefuseLine(r, kBadEnd);
  uint64_t recorded = 0;
  for (int i = 0; i < kHashDigits; ++i) {
    int digit = HexValue(fields[countLength + 1 + static_cast<size_t>(i)]);
    if (digit < 0) return RefuseLine(r, kBadEnd);
    recorded = recorded * 16 + static_cast<uint64_t>(digit);
  }
  if (count != r.replay->inputLength)
    return RefuseLine(r, "the keys are not as many as the end line says");
  bool first = r.replay->version == kFirstVersion;
  if (recorded != (first ? r.keysHash : r.textHash))
    return RefuseLine(
        r, first ? "the keys do not match their checksum" : "the file does not match its checksum");
  return true;
}

// The lines after the seed, by their prefix. The first version holds options and keys only.
struct LineKind {
  const char* prefix;
  bool (*parse)(Reading&);
  bool firstVersion;  // the first version holds such lines too
  bool bodyLine;      // options may no longer follow it
};
constexpr LineKind kLineKinds[] = {
    {kOptionPrefix, ParseOptionLine, true, false}, {kKeysPrefix, ParseKeysLine, true, true},
    {kLoadPrefix, ParseLoadLine, false, true},     {kImagePrefix, ParseImageLine, false, true},
    {kSavePrefix, ParseSaveLine, false, true},     {kRefusedPrefix, ParseRefusedLine, false, true},
};

// A load must have brought an image or a refusal by the time another line comes.
bool CloseOpenFile(Reading& r) {
  ReplayFile* file = r.open;
  r.open = nullptr;
  if (file == nullptr || file->save || file->image != nullptr || file->refusal != nullptr)
    return true;
  return RefuseLine(r, "a load that holds neither its image nor a refusal");
}

// Takes the next line: false when the text has none (r.line is then null) or it is broken.
bool NextLine(Reading& r, size_t* at) {
  r.line = nullptr;
  if (*at == r.length) return true;
  char* start = r.text + *at;
  const void* found = std::memchr(start, '\n', r.length - *at);
  if (found == nullptr) return RefuseLine(r, "the last line is cut short");
  r.line = start;
  r.lineLength = static_cast<size_t>(static_cast<const char*>(found) - start);
  for (size_t i = 0; i < r.lineLength; ++i) {
    if (start[i] < 0x20 || start[i] > 0x7E)
      return RefuseLine(r, "a byte that is not printable text");
  }
  *at += r.lineLength + 1;
  return true;
}

}  // namespace

// ---- Recording -----------------------------------------------------------------------------

bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount) {
  RecordDetach();
  BoundedText name = StartText(livePath, static_cast<int>(sizeof livePath));
  Put(name, path);
  return BeginRecord(live, path, seed, options, optionCount, kReplayVersion, true);
}

void RecordInput(const uint8_t* bytes, int length) {
  if (live.fd < 0) return;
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
  size_t nameLength = EncodeWordLine(prefix, name, nameLine);
  size_t restLength = 0;
  if (refusal != nullptr) {
    restLength = EncodeWordLine(kRefusedPrefix, refusal, refusedLine);
  } else if (image != nullptr) {
    restLength = DataLinesLength(kImagePrefix, image, length, false);
  }
  if (TakeFileItem(live, nameLength + restLength)) {
    WriteOut(live, nameLine, nameLength);
    if (refusal != nullptr) {
      WriteOut(live, refusedLine, restLength);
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

void RecordFinish() {
  // A signal that interrupts a flush cannot finish it: the file then ends without its end
  // line and a replay refuses it as cut short, rather than play something else.
  if (FlushPending()) {
    writing = 1;
    EndRecord(live);
    writing = 0;
  }
  TellIfFull();
}

void RecordDetach() {
  if (live.fd >= 0) close(live.fd);
  live.fd = -1;
  live.limit = LIMIT_NONE;
  pendingLength = 0;
  writing = 0;
  fullTold = 0;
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

int RecordWriteError() {
  return live.error;
}

bool WriteReplayFile(const char* path, uint64_t seed, const char* const* options, int optionCount,
                     const uint8_t* input, size_t length) {
  RecordWriter writer;
  if (!BeginRecord(writer, path, seed, options, optionCount, kFirstVersion, false)) return false;
  bool whole = WriteDataLines(writer, kKeysPrefix, input, length, true);
  EndRecord(writer);
  errno = writer.error != 0 ? writer.error : whole ? 0 : EFBIG;
  return writer.error == 0 && whole;
}

// ---- Replay --------------------------------------------------------------------------------

bool ParseReplay(char* text, size_t length, Replay* replay, char* problem) {
  *replay = Replay{};
  replay->input = replayInput;
  if (length > kReplayFileCapacity) return Refuse(problem, 0, "the file is too large");
  replay->files = replayFiles;
  problem[0] = '\0';
  Reading r{text, length, replay,     problem,    0,       nullptr,
            0,    false,  kHashStart, kHashStart, nullptr, 0};
  size_t at = 0;
  for (r.lineNumber = 1;; ++r.lineNumber) {
    size_t lineStart = at;
    if (!NextLine(r, &at)) return false;
    if (r.line == nullptr) {
      return Refuse(problem, 0,
                    r.lineNumber <= 2 ? "the file is empty or holds no seed"
                                      : "the recording is cut short (no end line)");
    }
    // The checksum covers everything before the end line, as written (before decoding).
    bool end = r.lineNumber > 2 && StartsWith(r.line, r.lineLength, kEndPrefix);
    uint64_t hashBefore = r.textHash;
    r.textHash = HashBytes(r.textHash, text + lineStart, at - lineStart);
    if (r.lineNumber == 1) {
      if (!ParseMagicLine(r)) return false;
      continue;
    }
    if (r.lineNumber == 2) {
      if (!ParseSeedLine(r)) return false;
      continue;
    }
    if (end) {
      r.textHash = hashBefore;
      if (!CloseOpenFile(r) || !ParseEndLine(r)) return false;
      if (at != length) return Refuse(problem, r.lineNumber + 1, "text after the end line");
      return true;
    }
    const LineKind* kind = nullptr;
    for (const LineKind& k : kLineKinds) {
      if (StartsWith(r.line, r.lineLength, k.prefix) &&
          (k.firstVersion || replay->version != kFirstVersion))
        kind = &k;
    }
    if (kind == nullptr) return RefuseLine(r, "a line of a kind no replay file holds");
    if (kind->parse != ParseImageLine && kind->parse != ParseRefusedLine && !CloseOpenFile(r))
      return false;
    if (!kind->parse(r)) return false;
    r.pastOptions = r.pastOptions || kind->bodyLine;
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

bool LoadReplay(const char* path, Replay* replay, char* problem) {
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
  return ParseReplay(replayText, got, replay, problem);
}
