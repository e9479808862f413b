// Whole numbers written in decimal and read back: the one formatter and the one parser every
// part of the program uses. They only loop over bytes, so they are safe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the decimal text of any 64-bit number, its sign and the terminating NUL included.
constexpr int kIntTextCapacity = 24;

// Writes value in decimal into out, NUL-terminated; returns its length.
int FormatUnsigned(uint64_t value, char out[kIntTextCapacity]);
// As FormatUnsigned, with a leading '-' when value is negative.
int FormatInt(long value, char out[kIntTextCapacity]);

// The number written in text[0..length): decimal digits only (no sign, no blank), at least
// one, and a value that fits 64 bits. False, with *value unchanged, for anything else.
bool ParseUnsigned(const char* text, size_t length, uint64_t* value);
// As above, for the whole of a NUL-terminated text; a null text is no number.
bool ParseUnsigned(const char* text, uint64_t* value);
