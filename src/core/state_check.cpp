// GameStateIsOk: the invariants the game keeps between any two steps of play.
#include "core/game_state.h"

namespace {

// The display numbers of cards 1..size are 1..size, each once, or all 0 (no deck made yet).
const char* CheckNumbers(int p) {
  int size = DeckSize(p);
  if (size < 0 || size > kMaxCards) return "deck size outside 0..100";
  bool seen[kMaxCards + 1] = {};
  int zeros = 0;
  for (int c = 1; c <= size; ++c) {
    int n = players[p].stats[c].number;
    if (n == 0) {
      ++zeros;
      continue;
    }
    if (n < 1 || n > size) return "display number outside 1..deck size";
    if (seen[n]) return "display number held by two cards";
    seen[n] = true;
  }
  if (zeros != 0 && zeros != size) return "display numbers are not a permutation";
  return nullptr;
}

const char* CheckCards(int p) {
  const PlayerRecord& r = players[p];
  for (int c = 1; c <= kMaxCards; ++c) {
    if (r.zone[c] > kLastZone) return "zone code above 8";
    if (r.previousZone[c] > kLastZone) return "previous zone code above 8";
    if (r.tapped[c] > 1) return "tapped flag not 0 or 1";
    for (int k = 0; k < kAttributeSlots; ++k) {
      int v = r.cards[c].attr[k];
      if (v != 0 && v != k) return "attribute element holds neither 0 nor its code";
    }
  }
  if (r.cards[0].attr[ATTR_LAND] != 0 || r.stats[0].number != 0) return "card slot 0 in use";
  return nullptr;
}

const char* CheckStack() {
  bool freeSeen = false;
  for (int i = 0; i < kStackCapacity; ++i) {
    const StackEntry& e = SpellStack[i];
    if (e.slot == 0) {
      if (e.isPlayer0 != 0 || e.cardNumber != 0) return "free stack entry not cleared";
      freeSeen = true;
      continue;
    }
    if (freeSeen) return "stack entries not contiguous from position 1";
    if (e.slot != i + 1) return "stack entry does not hold its own position";
    if (e.isPlayer0 > 1) return "stack entry owner flag not 0 or 1";
  }
  return nullptr;
}

// The combat links: an attacker names the blocker it fights first, a blocker the attacker it
// stands in front of; either link is 0 (an attacker not blocked, a blocker whose link the end
// of a turn cleared after combat was skipped) or the display number of a card of the other
// player.
const char* CheckCombatLinks() {
  for (int p = 0; p < 2; ++p) {
    bool otherFlag = Opponent(p) == 0;
    for (int c = 1; c <= DeckSize(p); ++c) {
      int zone = players[p].zone[c];
      int target = players[p].stats[c].target;
      if ((zone != ZONE_ATTACK && zone != ZONE_BLOCK) || target == 0) continue;
      if (FindChosenCard(otherFlag, static_cast<int16_t>(target)) != 0) continue;
      return zone == ZONE_ATTACK ? "attacker linked to no card of the other player"
                                 : "blocker linked to no card of the other player";
    }
  }
  return nullptr;
}

// Pools only fill by tapping and only empty by paying what both tests allowed, and they
// saturate rather than wrap, so no counter is ever negative.
const char* CheckPool(int p) {
  const PlayerRecord& r = players[p];
  for (int8_t counter : r.manaPool) {
    if (counter < 0) return "mana pool counter below 0";
  }
  if (r.manaTotal < 0) return "mana total below 0";
  return nullptr;
}

bool HasStackEntry(int p, int8_t number) {
  for (const StackEntry& e : SpellStack) {
    if (e.slot > 0 && e.isPlayer0 == (p == 0 ? 1 : 0) && e.cardNumber == number) return true;
  }
  return false;
}

// A card waits in zone Stack only under an entry of its own; the entry of a countered card
// may outlive its card's stay there.
const char* CheckStackCards(int p) {
  int size = DeckSize(p);
  for (int c = 1; c <= size; ++c) {
    if (players[p].zone[c] == ZONE_STACK && !HasStackEntry(p, players[p].stats[c].number))
      return "card in zone Stack without a stack entry";
  }
  return nullptr;
}

const char* CheckStackEntries() {
  for (const StackEntry& e : SpellStack) {
    if (e.slot > 0 && FindChosenCard(e.isPlayer0 == 1, e.cardNumber) == 0)
      return "stack entry names no card of its owner";
  }
  return nullptr;
}

}  // namespace

const char* GameStateFault() {
  // Between turns the phase stands one past ENDING.
  if (currentPhase > kLastPhase + 1) return "phase code past the end of the turn";
  for (int p = 0; p < 2; ++p) {
    if (const char* fault = CheckNumbers(p)) return fault;
    if (const char* fault = CheckCards(p)) return fault;
    if (players[p].landPlayed > 1 || players[p].attackDeclared > 1 || players[p].hasActed > 1)
      return "turn flag not 0 or 1";
  }
  if (const char* fault = CheckStack()) return fault;
  for (int p = 0; p < 2; ++p) {
    if (const char* fault = CheckPool(p)) return fault;
    if (const char* fault = CheckStackCards(p)) return fault;
  }
  if (const char* fault = CheckStackEntries()) return fault;
  return CheckCombatLinks();
}

#ifdef VELLUMAR_CHECKED
#include <unistd.h>

#include <cstdlib>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/write_all.h"

void CheckStateAfter(const char* step) {
  const char* fault = GameStateFault();
  if (fault == nullptr) return;
  ConFlush();
  // One line on standard error, then the abort leaves a core and the sanitizers' report.
  char text[256];
  BoundedText line = StartText(text, static_cast<int>(sizeof text));
  Put(line, "vellumar: game state fault after ");
  Put(line, step);
  Put(line, ": ");
  Put(line, fault);
  Put(line, "\n");
  WriteAll(STDERR_FILENO, line.text, static_cast<size_t>(line.used));
  std::abort();
}

void NumbersChangedInWalk() {
  ConFlush();
  const char text[] = "vellumar: a display number changed during a walk by number\n";
  WriteAll(STDERR_FILENO, text, sizeof text - 1);
  std::abort();
}
#else
void CheckStateAfter(const char*) {}
#endif
