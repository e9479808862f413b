// The effect families a resolved spell or skill is handed to, and the creature state check.
// Only the stack's own files use this header; what combat needs is in stack.h.
//
// Every family takes the caster (player index) and the source (the caster's card index). The
// opponent is the other player; the caster's flag is (caster == 0). A spell family runs with
// the source still in zone Stack and moves it to the Graveyard in the forms that say so; a form
// with no effect leaves it there and the resolution step puts it where an effective form would.
// A skill family runs after the creature has been returned to its zone.
#pragma once

#include <cstdint>

#include "core/game_state.h"
#include "stack/stack.h"

// ---- Spells --------------------------------------------------------------------------------
void DamageSpell(int caster, int source);      // effect code 34
void DrawSpell(int caster, int source);        // 28
void PowerSpell(int caster, int source);       // 32
void RegenerateSpell(int caster, int source);  // 13
void DiscardSpell(int caster, int source);     // 15
void DestroySpell(int caster, int source);     // 17
void UnsummonSpell(int caster, int source);    // 18
void RaiseDeadSpell(int caster, int source);   // 19
void CounterSpell(int caster, int source);     // 20
void PreventSpell(int caster, int source);     // 21
void GainLifeSpell(int caster, int source);    // 8
void LoseLifeSpell(int caster, int source);    // 33

// ---- Skills --------------------------------------------------------------------------------
void DamageSkill(int caster, int source);          // 34
void GainLifeSkill(int caster, int source);        // 30
void LoseLifeSkill(int caster, int source);        // 33
void DrawAndDiscardSkill(int caster, int source);  // 31
void PowerSkill(int caster, int source);           // 32
