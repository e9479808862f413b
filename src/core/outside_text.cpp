/*
 * Appends text to a bounded line after passing it through SafeText piece by piece, and shortens an
 * overlong word to its beginning and byte count. PutLineEnd then closes the line, even a full one.
 */
#include "core/outside_text.h"

#include <cstdint>
#include <cstring>

#include "core/console.h"

namespace {
constexpr int kPieceCapacity = 256;  // bytes neutralised at a time
}  // namespace

void PutOutsideText(BoundedText& line, const char* text) {
  size_t left = std::strlen(text);
  const uint8_t* at = reinterpret_cast<const uint8_t*>(text);
  char safe[kPieceCapacity];
  while (left > 0) {
    // Pieces end before a byte that continues a UTF-8 sequence, so none is cut in two.
    int piece = left < kPieceCapacity / 2 ? static_cast<int>(left) : kPieceCapacity / 2;
    while (piece < static_cast<int>(left) && piece > 1 && (at[piece] & 0xC0) == 0x80) --piece;
    SafeText(at, piece, safe, kPieceCapacity);
    Put(line, safe);
    at += piece;
    left -= static_cast<size_t>(piece);
  }
}

void PutQuotedWord(BoundedText& line, const char* word) {
  size_t length = std::strlen(word);
  if (length <= static_cast<size_t>(kLongestQuoted)) {
    PutOutsideText(line, word);
    return;
  }
  // The 20 bytes held back cover the suffix: twelve fixed characters and a length of up to eight
  // digits.
  constexpr int kShownBeginning = kLongestQuoted - 20;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(word);
  int shown = kShownBeginning;
  while (shown > 1 && (at[shown] & 0xC0) == 0x80) --shown;  // no character cut in two
  char safe[kPieceCapacity];
  SafeText(at, shown, safe, kPieceCapacity);
  Put(line, safe);
  Put(line, "... (");
  PutInt(line, static_cast<long>(length));
  Put(line, " bytes)");
}

// A full line gives up its last character: with capacity 10 and used 9, the newline goes to index
// 8 and the terminator to 9.
void PutLineEnd(BoundedText& line) {
  if (line.capacity < 2) return;
  if (line.used >= line.capacity - 1) line.used = line.capacity - 2;
  line.text[line.used++] = '\n';
  line.text[line.used] = '\0';
}
