// A bounded text under construction in a caller's buffer: what does not fit is dropped, and
// the text stays NUL-terminated. The one way the program builds a line outside the console
// (failure reasons, file names, the lines written to standard error).
#pragma once

struct BoundedText {
  char* text;    // the caller's buffer
  int capacity;  // its size in bytes, the terminating NUL included
  int used;      // characters in the text now
};

// An empty text in buffer (capacity bytes, at least 1).
BoundedText StartText(char* buffer, int capacity);

// Appends count bytes of text, or the whole of a NUL-terminated text.
void Put(BoundedText& line, const char* text, int count);
void Put(BoundedText& line, const char* text);

// Appends value in decimal, with a leading '-' when negative.
void PutInt(BoundedText& line, long value);
