/*
 * Builds a combat board directly in the global game state and composes the listing text to compare
 * with the output. SetUpBoard comes first, since it resets the game and fills both decks;
 * PutFighter then turns single lands into creatures and LinkBlock ties them together. Callers
 * speak in display numbers, which BoardCard turns into card indices.
 */
#include "support/combat_fixtures.h"

#include "core/game_state.h"
#include "support/session.h"

void SetUpBoard(int phase) {
  FreshGame(5);
  const char* names[2] = {"Tavrin", "Holbreck"};
  for (int p = 0; p < 2; ++p) {
    deckPlans[p].entry[PLAN_DECK_SIZE] = kBoardDeckSize;
    for (int c = 1; c <= kBoardDeckSize; ++c)
      PutCard(p, c, BoardCard(c), ZONE_LIBRARY, {ATTR_LAND});
    StrSet(players[p].name, names[p]);
    players[p].life = 20;
  }
  activeIsPlayer0 = true;
  currentPhase = static_cast<uint8_t>(phase);
  players[0].attackDeclared = 0;
  players[1].attackDeclared = 1;
}

// With ten cards, number 3 sits at index 8. The mapping is its own inverse, so index 8 also gives
// 3.
int BoardCard(int n) {
  return kBoardDeckSize + 1 - n;
}

int PutFighter(int p, int n, int zone, int power, int toughness,
               std::initializer_list<int> attributes) {
  int c = BoardCard(n);
  PutCard(p, c, n, zone, {ATTR_CREATURE});
  for (int code : attributes) SetAttribute(p, c, code);
  CardStats& s = players[p].stats[c];
  s.power = s.curPower = static_cast<int8_t>(power);
  s.toughness = s.curToughness = static_cast<int8_t>(toughness);
  return c;
}

CardStats& StatsOf(int p, int n) {
  return players[p].stats[BoardCard(n)];
}

// Targets hold display numbers, not indices. Several blockers may name the same attacker, but the
// attacker stores just one of them.
void LinkBlock(int b, int a, bool first) {
  StatsOf(1, b).target = static_cast<int8_t>(a);
  if (first) StatsOf(0, a).target = static_cast<int8_t>(b);
}

std::string CreatureListing(const char* zone, std::initializer_list<const char*> lines) {
  std::string text = Pad("[", 35) + zone + "][Creature]\n";
  int count = 0;
  for (const char* line : lines) {
    text += std::string(line) + "\n";
    ++count;
  }
  return text + Pad("[", 70) + std::to_string(count) + "]\n";
}

int ColourBefore(const std::string& output, const std::string& marker) {
  size_t at = output.find(marker);
  if (at == std::string::npos) return -1;
  size_t escape = output.rfind("\x1b[", at);
  if (escape == std::string::npos) return -1;
  // Skips the two characters that open the sequence; stoi then stops at the first non-digit, so
  // "31m" gives 31.
  return std::stoi(output.substr(escape + 2));
}
