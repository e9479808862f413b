// The shared spell stack: twenty positions, filled from the bottom, emptied from the top.
#include "core/console.h"
#include "core/game_state.h"
#include "stack/stack.h"

int16_t PushStack(uint8_t isPlayer0, int16_t cardNumber) {
  // The lowest free position; the used ones always run 1..k, so this is k + 1.
  for (int i = 0; i < kStackCapacity; ++i) {
    StackEntry& entry = SpellStack[i];
    if (entry.slot > 0) continue;
    int16_t position = static_cast<int16_t>(i + 1);
    entry = StackEntry{isPlayer0, position, cardNumber};
    return position;
  }
  // A full stack ends the game at once; nothing is saved or undone.
  ConWrite("Stack Overflow");
  ConLineEnd();
  Shutdown(1);
}

int16_t PopStack(uint8_t* isPlayer0, int16_t* cardNumber) {
  // Looked at four positions at a time from the top: the stack is asked after nearly every
  // menu, and is empty most of the time.
  constexpr int kGroup = 4;
  static_assert(kStackCapacity % kGroup == 0, "whole groups");
  for (int group = kStackCapacity - kGroup; group >= 0; group -= kGroup) {
    const StackEntry* g = &SpellStack[group];
    if ((g[0].slot | g[1].slot | g[2].slot | g[3].slot) == 0) continue;
    for (int i = group + kGroup - 1; i >= group; --i) {
      StackEntry& entry = SpellStack[i];
      if (entry.slot == 0) continue;
      *isPlayer0 = entry.isPlayer0;
      *cardNumber = entry.cardNumber;
      entry = StackEntry{0, 0, 0};  // a free position reads back as all zeros
      return static_cast<int16_t>(i + 1);
    }
  }
  return 0;
}
