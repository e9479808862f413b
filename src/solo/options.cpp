// Parsing the computer's options: whole numbers in decimal, nothing before or after them.
#include "solo/options.h"

#include <cstring>

#include "solo/search.h"

namespace {

// A whole number from 1 to most, from text[0..length).
bool ParseBounded(const char* text, int length, int most, int* value) {
  // Empty text fails here, so a comma with nothing before or after it is refused.
  if (length < 1) return false;
  long number = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    // Checked after each digit, so number never exceeds ten times most plus 9 and a long run of
    // digits cannot overflow: with most 16, "170" stops at 17.
    if (number > most) return false;
  }
  // Zero passes the loop; leading zeros do too, so "007" gives 7.
  if (number < 1) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

bool ParseThinkOption(const char* text, int think[2]) {
  if (text == nullptr) return false;
  int length = static_cast<int>(std::strlen(text));
  const char* comma = std::strchr(text, ',');
  int first = 0, second = 0;
  if (comma == nullptr) {
    if (!ParseBounded(text, length, kMostThink, &first)) return false;
    second = first;
  } else {
    // For "200,50" before is 3 and the second part has 6 - 3 - 1 = 2 characters; a second comma
    // fails there as a non-digit.
    int before = static_cast<int>(comma - text);
    if (!ParseBounded(text, before, kMostThink, &first) ||
        !ParseBounded(comma + 1, length - before - 1, kMostThink, &second))
      return false;
  }
  // Written only once both parts have parsed, so a false return leaves think as it was.
  think[0] = first;
  think[1] = second;
  return true;
}

bool ParseLevelOption(const char* text, ComputerLevel levels[2]) {
  struct Level {
    const char* name;
    const ComputerLevel* level;
  };
  constexpr Level kLevels[] = {
      {"easy", &kEasyLevel}, {"normal", &kNormalLevel}, {"hard", &kHardLevel}};
  if (text == nullptr) return false;
  // One level for both, or A,B for players 0 and 1 (the sides A and B of --self-play).
  const char* comma = std::strchr(text, ',');
  size_t firstLength = comma != nullptr ? static_cast<size_t>(comma - text) : std::strlen(text);
  const ComputerLevel* found[2] = {nullptr, nullptr};
  for (const Level& level : kLevels) {
    // The first name is not null-terminated when a comma follows, so its length is compared too;
    // without that, "eas" would match "easy".
    if (std::strlen(level.name) == firstLength && std::strncmp(text, level.name, firstLength) == 0)
      found[0] = level.level;
    if (comma != nullptr && std::strcmp(comma + 1, level.name) == 0) found[1] = level.level;
  }
  // A missing second level is an error only after a comma.
  if (found[0] == nullptr || (comma != nullptr && found[1] == nullptr)) return false;
  levels[0] = *found[0];
  levels[1] = comma != nullptr ? *found[1] : *found[0];
  return true;
}

bool ParseJobsOption(const char* text, int* jobs) {
  if (text == nullptr) return false;
  return ParseBounded(text, static_cast<int>(std::strlen(text)), kMaxThinkingJobs, jobs);
}
