// Writing a session's record while it is played, and reading a replay file back.
#include "core/session_record.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/decimal.h"
#include "core/write_all.h"

namespace {

constexpr const char* kMagic = "vellumar replay ";
constexpr int kKeysLineChars = 96;         // a keys line is broken after this many characters
constexpr size_t kPendingCapacity = 4096;  // input bytes held between two flushes
constexpr size_t kEncodedCapacity = 4096;  // encoded text written in one piece
constexpr size_t kLongestEscape = 4;       // "\xHH"
constexpr mode_t kRecordFileMode = 0644;
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
constexpr uint64_t kHashPrime = 0x100000001b3ull;
constexpr int kHashDigits = 16;

// One replay file being written: where to, and the totals its end line gives.
struct RecordWriter {
  int fd;
  uint64_t count;  // input bytes written so far
  uint64_t hash;   // their FNV-1a
  int error;       // errno of the first failed write, 0 while all went well
};

// ---- The live record of this run ----------------------------------------------------------
RecordWriter live = {-1, 0, kHashStart, 0};
uint8_t pending[kPendingCapacity];    // input consumed since the last flush
volatile sig_atomic_t pendingLength;  // raised only after its byte is stored
volatile sig_atomic_t writing;        // a flush or the finish is under way

// ---- Replay files read ---------------------------------------------------------------------
// One byte more than the largest file, so that a file that grew after fstat is still refused.
char replayText[kReplayFileCapacity + 1];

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
  if (!WriteAll(writer.fd, bytes, length)) writer.error = errno;
}

// One line of prefix and the encoded word, never broken.
void WriteWordLine(RecordWriter& writer, const char* prefix, const char* word) {
  char out[kEncodedCapacity];
  size_t used = std::strlen(prefix);
  std::memcpy(out, prefix, used);
  for (const char* c = word; *c != '\0' && used + kLongestEscape < sizeof out; ++c)
    used += static_cast<size_t>(EncodeByte(static_cast<uint8_t>(*c), out + used));
  out[used++] = '\n';
  WriteOut(writer, out, used);
}

// Input bytes as keys lines: a line ends after each line end of the input and after
// kKeysLineChars characters, and always at the end of the bytes.
void WriteKeyLines(RecordWriter& writer, const uint8_t* bytes, size_t length) {
  char out[kEncodedCapacity];
  size_t used = 0;
  int lineChars = -1;  // characters on the open keys line; -1 when no line is open
  for (size_t i = 0; i < length; ++i) {
    if (used + kLongestEscape + 6 > sizeof out) {  // room for "keys ", a byte and '\n'
      WriteOut(writer, out, used);
      used = 0;
    }
    if (lineChars < 0) {
      std::memcpy(out + used, "keys ", 5);
      used += 5;
      lineChars = 0;
    }
    int step = EncodeByte(bytes[i], out + used);
    used += static_cast<size_t>(step);
    lineChars += step;
    if (bytes[i] == '\n' || lineChars >= kKeysLineChars) {
      out[used++] = '\n';
      lineChars = -1;
    }
    writer.hash = (writer.hash ^ bytes[i]) * kHashPrime;
    ++writer.count;
  }
  if (lineChars >= 0) out[used++] = '\n';
  if (used > 0) WriteOut(writer, out, used);
}

// Opens path anew and writes the lines before the keys. False with errno when it cannot.
bool BeginRecord(RecordWriter& writer, const char* path, uint64_t seed, const char* const* options,
                 int optionCount) {
  writer = RecordWriter{-1, 0, kHashStart, 0};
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
  writer.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kRecordFileMode);
  if (writer.fd < 0) return false;
  char head[64];
  BoundedText line = StartText(head, sizeof head);
  Put(line, kMagic);
  PutInt(line, kReplayVersion);
  Put(line, "\nseed ");
  char digits[kIntTextCapacity];
  Put(line, digits, FormatUnsigned(seed, digits));
  Put(line, "\n");
  WriteOut(writer, head, static_cast<size_t>(line.used));
  for (int i = 0; i < optionCount; ++i) WriteWordLine(writer, "option ", options[i]);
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
  char out[64];
  size_t used = 0;
  std::memcpy(out, "end ", 4);
  used = 4;
  used += static_cast<size_t>(FormatUnsigned(writer.count, out + used));
  out[used++] = ' ';
  for (int shift = 60; shift >= 0; shift -= 4)
    out[used++] = kHexDigits[(writer.hash >> shift) & 15];
  out[used++] = '\n';
  WriteOut(writer, out, used);
  if (close(writer.fd) != 0 && writer.error == 0) writer.error = errno;
  writer.fd = -1;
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

}  // namespace

// ---- Recording -----------------------------------------------------------------------------

bool RecordStart(const char* path, uint64_t seed, const char* const* options, int optionCount) {
  RecordDetach();
  return BeginRecord(live, path, seed, options, optionCount);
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
  if (live.fd < 0 || pendingLength == 0 || writing) return;
  writing = 1;
  WriteKeyLines(live, pending, static_cast<size_t>(pendingLength));
  pendingLength = 0;
  writing = 0;
}

void RecordFinish() {
  // A signal that interrupts a flush cannot finish it: the file then ends without its end
  // line and a replay refuses it as cut short, rather than play something else.
  if (live.fd < 0 || writing) return;
  RecordFlush();
  writing = 1;
  EndRecord(live);
  writing = 0;
}

void RecordDetach() {
  if (live.fd >= 0) close(live.fd);
  live.fd = -1;
  pendingLength = 0;
  writing = 0;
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
  if (!BeginRecord(writer, path, seed, options, optionCount)) return false;
  WriteKeyLines(writer, input, length);
  EndRecord(writer);
  errno = writer.error;
  return writer.error == 0;
}

// ---- Replay --------------------------------------------------------------------------------

bool ParseReplay(char* text, size_t length, Replay* replay, char* problem) {
  replay->seed = 0;
  replay->optionCount = 0;
  replay->input = reinterpret_cast<const uint8_t*>(text);
  replay->inputLength = 0;
  problem[0] = '\0';
  size_t at = 0;
  size_t inputStart = 0;  // decoded input is gathered from the start of the first keys line
  size_t inputEnd = 0;
  bool seenKeys = false;
  uint64_t hash = kHashStart;
  for (long lineNumber = 1;; ++lineNumber) {
    if (at == length) {
      return Refuse(problem, 0,
                    lineNumber <= 2 ? "the file is empty or holds no seed"
                                    : "the recording is cut short (no end line)");
    }
    const char* start = text + at;
    const void* found = std::memchr(start, '\n', length - at);
    if (found == nullptr) return Refuse(problem, lineNumber, "the last line is cut short");
    size_t lineLength = static_cast<size_t>(static_cast<const char*>(found) - start);
    for (size_t i = 0; i < lineLength; ++i) {
      if (start[i] < 0x20 || start[i] > 0x7E)
        return Refuse(problem, lineNumber, "a byte that is not printable text");
    }
    at += lineLength + 1;

    if (lineNumber == 1) {
      uint64_t version = 0;
      if (!StartsWith(start, lineLength, kMagic)) return Refuse(problem, 0, "not a replay file");
      size_t skip = std::strlen(kMagic);
      if (!ParseUnsigned(start + skip, lineLength - skip, &version))
        return Refuse(problem, 0, "not a replay file");
      if (version != static_cast<uint64_t>(kReplayVersion)) {
        return Refuse(problem, 0, "a format version this game does not know: ", start + skip,
                      static_cast<int>(lineLength - skip));
      }
      continue;
    }
    if (lineNumber == 2) {
      if (!StartsWith(start, lineLength, "seed ") ||
          !ParseUnsigned(start + 5, lineLength - 5, &replay->seed))
        return Refuse(problem, lineNumber, "the second line must be \"seed\" and a whole number");
      continue;
    }
    if (StartsWith(start, lineLength, "option ")) {
      if (seenKeys) return Refuse(problem, lineNumber, "an option after the keys");
      if (replay->optionCount == kReplayMaxOptions)
        return Refuse(problem, lineNumber, "too many options");
      char* word = text + (start - text);
      long decoded = DecodeText(word + 7, lineLength - 7, word);
      if (decoded < 0) return Refuse(problem, lineNumber, "a broken escape");
      if (decoded == 0 || decoded > kReplayOptionCapacity ||
          std::memchr(word, '\0', static_cast<size_t>(decoded)) != nullptr)
        return Refuse(problem, lineNumber, "an empty, overlong or broken option");
      word[decoded] = '\0';  // over the line's own text, which is at least 7 bytes longer
      replay->options[replay->optionCount++] = word;
      continue;
    }
    if (StartsWith(start, lineLength, "keys ")) {
      if (!seenKeys) inputStart = inputEnd = static_cast<size_t>(start - text);
      seenKeys = true;
      // The decoded bytes go behind the input so far, never past this line's start + 5.
      long decoded = DecodeText(start + 5, lineLength - 5, text + inputEnd);
      if (decoded < 0) return Refuse(problem, lineNumber, "a broken escape");
      for (long i = 0; i < decoded; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[inputEnd + static_cast<size_t>(i)])) * kHashPrime;
      inputEnd += static_cast<size_t>(decoded);
      continue;
    }
    if (StartsWith(start, lineLength, "end ")) {
      const char* fields = start + 4;
      size_t fieldsLength = lineLength - 4;
      const void* space = std::memchr(fields, ' ', fieldsLength);
      uint64_t count = 0;
      size_t countLength = space == nullptr
                               ? fieldsLength
                               : static_cast<size_t>(static_cast<const char*>(space) - fields);
      if (space == nullptr || !ParseUnsigned(fields, countLength, &count) ||
          fieldsLength - countLength - 1 != static_cast<size_t>(kHashDigits))
        return Refuse(problem, lineNumber, "the end line must give a count and 16 hex digits");
      uint64_t recorded = 0;
      for (int i = 0; i < kHashDigits; ++i) {
        int digit = HexValue(fields[countLength + 1 + static_cast<size_t>(i)]);
        if (digit < 0)
          return Refuse(problem, lineNumber, "the end line must give a count and 16 hex digits");
        recorded = recorded * 16 + static_cast<uint64_t>(digit);
      }
      if (count != inputEnd - inputStart)
        return Refuse(problem, lineNumber, "the keys are not as many as the end line says");
      if (recorded != hash)
        return Refuse(problem, lineNumber, "the keys do not match their checksum");
      if (at != length) return Refuse(problem, lineNumber + 1, "text after the end line");
      replay->input = reinterpret_cast<const uint8_t*>(text + inputStart);
      replay->inputLength = inputEnd - inputStart;
      return true;
    }
    return Refuse(problem, lineNumber, "a line that is no option, keys or end line");
  }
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
