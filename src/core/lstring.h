// Fixed-capacity, length-prefixed strings: one length byte, then the characters.
// Bytes past the length are kept as they are (a deck file round-trips them) but never read.
#pragma once

#include <cstdint>

template <int Capacity>
struct LString {
  static_assert(Capacity > 0 && Capacity <= 255, "the length must fit one byte");
  uint8_t length;           // characters in use; a damaged file may claim more than Capacity
  uint8_t chars[Capacity];  // the characters, single bytes
};

using String12 = LString<12>;
using String255 = LString<255>;

// Characters in use, never more than the capacity (a loaded length byte is not trusted).
template <int N>
inline int StrLength(const LString<N>& s) {
  return s.length < N ? s.length : N;
}

// Appends the bytes of text, dropping what does not fit.
template <int N>
inline void StrAppendBytes(LString<N>& s, const uint8_t* text, int count) {
  int used = StrLength(s);
  for (int i = 0; i < count && used < N; ++i) s.chars[used++] = text[i];
  s.length = static_cast<uint8_t>(used);
}

template <int N>
inline void StrAppend(LString<N>& s, const char* text) {
  int count = 0;
  while (text[count] != '\0') ++count;
  StrAppendBytes(s, reinterpret_cast<const uint8_t*>(text), count);
}

template <int N, int M>
inline void StrAppend(LString<N>& s, const LString<M>& text) {
  StrAppendBytes(s, text.chars, StrLength(text));
}

// Replaces the characters in use; the bytes past the new length stay as they were.
template <int N>
inline void StrSet(LString<N>& s, const char* text) {
  s.length = 0;
  StrAppend(s, text);
}

template <int N>
inline bool StrEquals(const LString<N>& s, const char* text) {
  int used = StrLength(s);
  for (int i = 0; i < used; ++i) {
    if (text[i] == '\0' || static_cast<uint8_t>(text[i]) != s.chars[i]) return false;
  }
  return text[used] == '\0';
}
