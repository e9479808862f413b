// The shared spell stack and its resolution.
#pragma once

#include <cstdint>

// Pushes an entry for player 0's card (isPlayer0 = 1) or player 1's with display number
// cardNumber; returns its position 1..20. A 21st entry writes "Stack Overflow" and ends the
// program with code 1.
int16_t PushStack(uint8_t isPlayer0, int16_t cardNumber);

// Takes the top entry off: returns the position it held, with its owner flag and card number
// in the out-parameters; 0 (out-parameters untouched) when the stack is empty.
int16_t PopStack(uint8_t* isPlayer0, int16_t* cardNumber);

// Resolves the top entry of the stack; returns the position it held, 0 when the stack was
// empty (then nothing is written).
int16_t ResolveStackTop();

// ---- Shared with combat --------------------------------------------------------------------
// Card c of owner, a creature in play whose current toughness is 0 or less, dies, or spends its
// regeneration shield to regenerate; number is its display number, used in the messages.
void CheckCreatureState(int16_t number, int c, int owner);

// Adds delta to an 8-bit play value, clamped to -128..127 so it never wraps to the other sign.
inline int8_t AddClamped(int8_t value, int delta) {
  int sum = value + delta;
  if (sum > 127) sum = 127;
  if (sum < -128) sum = -128;
  return static_cast<int8_t>(sum);
}
