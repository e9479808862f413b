// The notes of each player's last turn and the weight they give each of his cards in his hand.
#include "solo/inference.h"

#include "core/card_codes.h"
#include "core/game_state.h"
#include "rules/rules.h"

namespace {

// A player nearly always plays a land he holds, and mostly casts a permanent he can pay for
// before he ends his turn; a person may keep one back, so neither is ruled out.
constexpr int kLandHeldHalvings = 4;  // a land in the hand of one who played none
constexpr int kCastHeldHalvings = 3;  // a creature or artifact his open mana paid for

struct TurnNote {
  bool taken;                       // a note of the player's last turn
  int librarySize;                  // his library as the turn ended
  bool weighs;                      // some card of his weighs less than another
  uint8_t halvings[kMaxCards + 1];  // each card's, should it be in his hand
};
TurnNote notes[2];

int LibrarySize(int p) {
  int size = 0;
  for (int c = 1; c <= DeckSize(p); ++c) size += players[p].zone[c] == ZONE_LIBRARY;
  return size;
}

// The mana p's untapped sources make together and by kind (a source adds to every kind it
// carries, as tapping it does).
void OpenMana(int p, int* total, int8_t pool[kManaKinds]) {
  *total = 0;
  for (int k = 0; k < kManaKinds; ++k) pool[k] = 0;
  for (int c = 1; c <= DeckSize(p); ++c) {
    int yield = 0;
    if (SkillReady(p, c)) {
      TapCode tap = TapSkillOf(p, c);
      yield = tap.skill == TAP_MANA ? tap.amount : 0;
    } else if (LandTapsAsSkill(p, c)) {
      yield = 1;
    }
    if (yield <= 0) continue;
    *total += yield;
    for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind) {
      if (!HasAttribute(p, c, kind)) continue;
      int sum = pool[kind - ATTR_COLORLESS] + yield;
      pool[kind - ATTR_COLORLESS] = static_cast<int8_t>(sum > 100 ? 100 : sum);
    }
  }
}

}  // namespace

void ObserveTurnEnd() {
  if (turnCounter <= 2) {
    notes[0].taken = notes[1].taken = false;
    return;
  }
  int p = (turnCounter - 1) % 2;  // the player whose turn just ended
  TurnNote& note = notes[p];
  const PlayerRecord& r = players[p];
  int open = 0;
  int8_t pool[kManaKinds];
  OpenMana(p, &open, pool);
  note.taken = true;
  note.librarySize = LibrarySize(p);
  note.weighs = false;
  for (int c = 1; c <= DeckSize(p); ++c) {
    int halvings = 0;
    if (HasAttribute(p, c, ATTR_LAND)) {
      if (r.landPlayed == 0) halvings = kLandHeldHalvings;
    } else if ((HasAttribute(p, c, ATTR_CREATURE) || HasAttribute(p, c, ATTR_ARTIFACT)) &&
               !HasAttribute(p, c, ATTR_AS_INSTANT) && r.stats[c].totalCost <= open &&
               CanPayCost(r.costs[c].mana, pool)) {
      halvings = kCastHeldHalvings;
    }
    note.halvings[c] = static_cast<uint8_t>(halvings);
    note.weighs = note.weighs || halvings > 0;
  }
}

int HeldCardHalvings(int p, int c) {
  return notes[p].halvings[c];
}

bool InferenceHolds(int p) {
  return notes[p].taken && notes[p].weighs && LibrarySize(p) == notes[p].librarySize;
}
