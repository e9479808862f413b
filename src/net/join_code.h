// The join code: the secret the host shows on its screen and the joining player types, so that
// only someone who can see the host's screen may take the other seat. The code itself never
// crosses the socket; both sides prove they know it (see handshake.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kJoinCodeSymbols = 16;   // symbols in a code, about 79 bits of chance
constexpr int kJoinCodeGroup = 4;      // symbols between two dashes as the code is shown
constexpr int kJoinCodeCapacity = 20;  // the shown code, its three dashes and a NUL
constexpr int kJoinKeySize = 32;       // bytes of the key both sides derive from the code

// Starts the cryptographic library. False when it cannot start; nothing else in this folder
// may be used then. Safe to call more than once.
bool NetStart();

// A fresh code as shown to the host's player, e.g. "k7mp-3xqa-9trc-h2fw", NUL-terminated.
// Symbols come from an alphabet without 0, 1, i, l and o, so none is read as another.
void MakeJoinCode(char code[kJoinCodeCapacity]);

// The 16 symbols of a code as typed (length bytes at typed): upper case folds to lower, dashes,
// blanks and tabs are dropped, and so is a line end after the code. True, with the symbols
// NUL-terminated, only when exactly 16 symbols of the code's alphabet remain; a typed look-alike
// (0, O, 1, l, i) or any other byte refuses the whole code.
bool NormaliseJoinCode(const char* typed, size_t length, char symbols[kJoinCodeSymbols + 1]);

// The key both sides derive from the 16 symbols of a code (as NormaliseJoinCode leaves them).
void JoinKey(const char symbols[kJoinCodeSymbols + 1], uint8_t key[kJoinKeySize]);
