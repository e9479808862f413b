// Words from outside the game (option words, file names, lines of a replay file) in the lines
// the program writes to standard error: shown by the rule the screen uses for outside text,
// so that no escape sequence or control byte in them reaches the terminal.
#pragma once

#include "core/bounded_text.h"

// Appends text to line with every control byte, C1 control and byte outside UTF-8 made '?'.
void PutOutsideText(BoundedText& line, const char* text);

// A word quoted in such a line: as PutOutsideText, but a word longer than kLongestQuoted bytes
// is shortened to its beginning, "..." and its length ("(5000 bytes)"), so the line keeps its
// reason and its end whatever was typed.
constexpr int kLongestQuoted = 80;
void PutQuotedWord(BoundedText& line, const char* word);

// Ends the line with a line end, in place of its last byte when it is full.
void PutLineEnd(BoundedText& line);
