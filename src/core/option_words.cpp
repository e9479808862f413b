/*
 * Matches the whole word exactly, case included; null text is refused before strcmp reads it.
 */
#include "core/option_words.h"

#include <cstring>

bool ParseNoOrYes(const char* text, bool* yes) {
  if (text == nullptr) return false;
  if (std::strcmp(text, "no") == 0) {
    *yes = false;
  } else if (std::strcmp(text, "yes") == 0) {
    *yes = true;
  } else {
    return false;
  }
  return true;
}
