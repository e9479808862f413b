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
