// Decimal text of whole numbers, both ways.
#include "core/decimal.h"

#include <cstring>

namespace {

constexpr uint64_t kBase = 10;

}  // namespace

int FormatUnsigned(uint64_t value, char out[kIntTextCapacity]) {
  // Nearly every number written is a card number, a count or a cost: one or two digits.
  if (value < kBase) {
    out[0] = static_cast<char>('0' + value);
    out[1] = '\0';
    return 1;
  }
  if (value < kBase * kBase) {
    out[0] = static_cast<char>('0' + value / kBase);
    out[1] = static_cast<char>('0' + value % kBase);
    out[2] = '\0';
    return 2;
  }
  char digits[kIntTextCapacity];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % kBase);
    value /= kBase;
  } while (value > 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = '\0';
  return count;
}

int FormatInt(long value, char out[kIntTextCapacity]) {
  if (value >= 0) return FormatUnsigned(static_cast<uint64_t>(value), out);
  out[0] = '-';
  // The magnitude is taken in unsigned arithmetic, so the most negative value has one too.
  return 1 + FormatUnsigned(0ULL - static_cast<uint64_t>(value), out + 1);
}

bool ParseUnsigned(const char* text, size_t length, uint64_t* value) {
  if (length == 0) return false;
  uint64_t result = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (result > (UINT64_MAX - digit) / kBase) return false;
    result = result * kBase + digit;
  }
  *value = result;
  return true;
}

bool ParseUnsigned(const char* text, uint64_t* value) {
  return text != nullptr && ParseUnsigned(text, std::strlen(text), value);
}
