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
