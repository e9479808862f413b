// Join codes: making one, reading one as typed, and the key both sides derive from it.
#include "net/join_code.h"

#include <sodium.h>

#include <cstring>

namespace {

// The 31 symbols of a code: digits and lower-case letters without 0, 1, i, l and o.
constexpr char kJoinAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz";
constexpr int kJoinAlphabetSize = sizeof kJoinAlphabet - 1;
static_assert(kJoinAlphabetSize == 31, "the code's alphabet has 31 symbols");
static_assert(kJoinCodeCapacity == kJoinCodeSymbols + kJoinCodeSymbols / kJoinCodeGroup,
              "the shown code holds its symbols, the dashes between groups and a NUL");

// Written before the symbols in what is hashed, so a key made from a code serves no other use;
// a new way of deriving keys would change the version at its end.
constexpr char kJoinKeyContext[] = "vellumar join code v1";

bool InAlphabet(char symbol) {
  return symbol != '\0' && std::memchr(kJoinAlphabet, symbol, kJoinAlphabetSize) != nullptr;
}

}  // namespace

bool NetStart() {
  return sodium_init() >= 0;
}

void MakeJoinCode(char code[kJoinCodeCapacity]) {
  int at = 0;
  for (int symbol = 0; symbol < kJoinCodeSymbols; ++symbol) {
    if (symbol > 0 && symbol % kJoinCodeGroup == 0) code[at++] = '-';
    // randombytes_uniform draws without the bias of a plain remainder.
    code[at++] = kJoinAlphabet[randombytes_uniform(kJoinAlphabetSize)];
  }
  code[at] = '\0';
}

bool NormaliseJoinCode(const char* typed, size_t length, char symbols[kJoinCodeSymbols + 1]) {
  // A line read from a terminal or a pipe may keep its end: "\n", "\r\n" or a lone "\r".
  if (length > 0 && typed[length - 1] == '\n') --length;
  if (length > 0 && typed[length - 1] == '\r') --length;
  int found = 0;
  for (size_t at = 0; at < length; ++at) {
    char symbol = typed[at];
    if (symbol == '-' || symbol == ' ' || symbol == '\t') continue;
    if (symbol >= 'A' && symbol <= 'Z') symbol = static_cast<char>(symbol - 'A' + 'a');
    if (!InAlphabet(symbol) || found == kJoinCodeSymbols) {
      symbols[0] = '\0';
      return false;
    }
    symbols[found++] = symbol;
  }
  symbols[found] = '\0';
  return found == kJoinCodeSymbols;
}

void JoinKey(const char symbols[kJoinCodeSymbols + 1], uint8_t key[kJoinKeySize]) {
  constexpr int kContextLength = sizeof kJoinKeyContext - 1;
  uint8_t hashed[kContextLength + kJoinCodeSymbols];
  std::memcpy(hashed, kJoinKeyContext, kContextLength);
  std::memcpy(hashed + kContextLength, symbols, kJoinCodeSymbols);
  crypto_generichash(key, kJoinKeySize, hashed, sizeof hashed, nullptr, 0);
  sodium_memzero(hashed, sizeof hashed);
}
