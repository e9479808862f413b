// How a card's numbers encode what it does: the tap code of a skill and the power amount of a
// spell that works on all creatures. The listing, the rules and the effects all read them here.
//
// A loaded deck file may hold any byte in any field, so every code is widened to int before it
// is divided. Division truncates toward zero and the remainder keeps the sign of the code, as
// in C++: a tap code of -23 is two tens of blue and three of them.
#pragma once

#include "core/game_state.h"

// Tap codes: above kTapManaAbove the card makes mana, at it the skill does nothing, 1..9 are
// free effects (the code is their size), 0 and below cost mana.
constexpr int kTapManaAbove = 10;

// A power amount beyond this (either way) works on all creatures, by the amount mod 100.
constexpr int kAllCreatures = 100;

enum TapSkillKind : uint8_t { TAP_NOTHING, TAP_MANA, TAP_FREE, TAP_PAID };

// A tap code taken apart. For mana: amount is what it makes (the units digit), kind the mana
// kind its tens name (the listing shows it; tapping adds the kinds the card carries). For a
// paid skill: the cost is amount mana of kind. For a free effect: amount is the code.
struct TapCode {
  TapSkillKind skill;
  int amount;
  int kind;  // ManaKind: a colour 1..5 of the tens, MANA_GENERIC for any other tens
};

// The mana kind a tap code's tens stand for: a colour 1..5, else colourless.
inline int TapManaKind(int code) {
  int tens = code / 10;
  if (tens < 0) tens = -tens;
  return (tens >= COLOUR_WHITE && tens <= COLOUR_GREEN) ? tens : MANA_GENERIC;
}

// The size of a tap code's units digit.
inline int TapUnits(int code) {
  int units = code % 10;
  return units < 0 ? -units : units;
}

inline TapCode DecodeTapCode(int code) {
  if (code > kTapManaAbove) return TapCode{TAP_MANA, code % 10, TapManaKind(code)};
  if (code == kTapManaAbove) return TapCode{TAP_NOTHING, 0, MANA_GENERIC};
  if (code >= 1) return TapCode{TAP_FREE, code, MANA_GENERIC};
  return TapCode{TAP_PAID, TapUnits(code), TapManaKind(code)};
}

// The tap skill card c of p has: nothing without a tap ability, else its code decoded.
inline TapCode TapSkillOf(int p, int c) {
  const CardStats& s = players[p].stats[c];
  if (s.hasTapAbility <= 0) return TapCode{TAP_NOTHING, 0, MANA_GENERIC};
  return DecodeTapCode(s.tapAbilityCode);
}
