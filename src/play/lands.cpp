// Lands and the mana pool: playing a land, tapping lands, the pool line and mana burn.
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "play/mana.h"
#include "rules/rules.h"

namespace {

constexpr int kPoolCounterMax = 127;  // one kind's counter saturates here instead of wrapping
constexpr int kManaTotalMax = 32767;  // and the total here

// Mana is burnt at the end of these phases only; elsewhere it stays into the next phase.
bool PhaseBurnsMana() {
  switch (currentPhase) {
    case PHASE_UPKEEP:
    case PHASE_MAIN1:
    case PHASE_CLEAR_ATTACK:
    case PHASE_MAIN2:
    case PHASE_DISCARD:
      return true;
    default:
      return false;
  }
}

int Clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

}  // namespace

int ChosenCardOf(bool isPlayer0, int p, int16_t n) {
  int c = FindChosenCard(isPlayer0, n);
  return c <= DeckSize(p) ? c : 0;
}

void WriteNothingToDo() {
  ConWrite("0. Nothing to do");
  ConLineEnd();
}

void WritePoolLine(int p) {
  int colour = ConTextColour();
  ConWrite("[");
  ConWriteStr(players[p].name);
  ConWrite(" Mana]=");
  ConWriteInt(players[p].manaTotal, 20);
  ConWrite(" ");
  WriteManaCost(players[p].manaPool);
  ConSetTextColour(colour);
  ConLineEnd();
}

void AddManaOf(int p, int c, int amount) {
  PlayerRecord& r = players[p];
  r.manaTotal = static_cast<int16_t>(Clamp(r.manaTotal + amount, 0, kManaTotalMax));
  for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind) {
    if (!HasAttribute(p, c, kind)) continue;
    int8_t& counter = r.manaPool[kind - ATTR_COLORLESS];
    counter = static_cast<int8_t>(Clamp(counter + amount, 0, kPoolCounterMax));
  }
}

void SpendMana(int p, int amount) {
  // A negative cost (only a deck file has one) raises the total, up to its bound.
  players[p].manaTotal =
      static_cast<int16_t>(Clamp(players[p].manaTotal - amount, 0, kManaTotalMax));
}

void PlayLand(bool isPlayer0, int p) {
  ListZone(isPlayer0, p, ZONE_HAND, ATTR_LAND);
  WriteNothingToDo();
  ConWrite("Play Land No#");
  Ask(QUESTION_PLAY_LAND, p, isPlayer0);
  int16_t n = ConReadNumber();
  PlayerRecord& r = players[p];
  if (!LandPlayAllowed(p)) {
    WriteNameLine(p, " can't play land now or stack not empty or not in main phase.");
    return;
  }
  int c = ChosenCardOf(isPlayer0, p, n);
  if (!PlayableLand(p, c)) {
    WriteNameLine(p, ",Land not in hands or It not a land.");  // the game's own wording
    return;
  }
  r.zone[c] = ZONE_PLAY;
  r.landPlayed = 1;
  r.tapped[c] = 0;
  r.hasActed = 1;
  SetAttribute(p, c, ATTR_LIFE);
}

void TapLands(bool isPlayer0, int p) {
  int16_t n;
  do {
    ListZone(isPlayer0, p, ZONE_PLAY, ATTR_LAND);
    WriteNothingToDo();
    WritePoolLine(p);
    ConWrite("Tap Land No#");
    Ask(QUESTION_TAP_LAND, p, isPlayer0);
    n = ConReadNumber();
    int c = ChosenCardOf(isPlayer0, p, n);
    if (TappableLand(p, c)) {
      players[p].tapped[c] = 1;
      AddManaOf(p, c, 1);
    } else if (n > 0) {
      WriteNameLine(p, " Can't play no land or tap.");  // the game's own wording
    }
  } while (n != 0);
}

void ApplyManaBurn() {
  if (!PhaseBurnsMana()) return;
  for (int p = 0; p < 2; ++p) {
    PlayerRecord& r = players[p];
    // Life is lowered even when the pool is empty (by nothing) and nothing is written.
    r.life = static_cast<int16_t>(Clamp(r.life - r.manaTotal, -32768, 32767));
    if (r.manaTotal > 0) {
      ConWrite("Mana Burn! ");
      ConWriteStr(r.name);
      ConWrite(" lost ");
      ConWriteInt(r.manaTotal);
      ConWrite(" life to ");
      ConWriteInt(r.life);
      ConWrite(" points.");
      ConLineEnd();
    }
    r.manaTotal = 0;
    for (int8_t& counter : r.manaPool) counter = 0;
  }
}
