// Bounded texts: appending never writes past the buffer, and the text is always terminated.
#include "core/bounded_text.h"

#include <cstring>

#include "core/decimal.h"

BoundedText StartText(char* buffer, int capacity) {
  BoundedText line{buffer, capacity, 0};
  if (capacity > 0) buffer[0] = '\0';
  return line;
}

void Put(BoundedText& line, const char* text, int count) {
  for (int i = 0; i < count && line.used + 1 < line.capacity; ++i) line.text[line.used++] = text[i];
  if (line.capacity > 0) line.text[line.used] = '\0';
}

void Put(BoundedText& line, const char* text) {
  Put(line, text, static_cast<int>(std::strlen(text)));
}

void PutInt(BoundedText& line, long value) {
  char digits[kIntTextCapacity];
  Put(line, digits, FormatInt(value, digits));
}
