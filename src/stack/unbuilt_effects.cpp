// Seams for the effect families, not built yet: a resolved spell goes to the Graveyard and does
// nothing else; a resolved skill does nothing once its creature is back in its zone.
#include "core/game_state.h"
#include "stack/effects.h"

namespace {
void ToGraveyard(int caster, int source) {
  players[caster].zone[source] = ZONE_GRAVEYARD;
}
}  // namespace

void DamageSpell(int caster, int source) { ToGraveyard(caster, source); }
void DrawSpell(int caster, int source) { ToGraveyard(caster, source); }
void PowerSpell(int caster, int source) { ToGraveyard(caster, source); }
void RegenerateSpell(int caster, int source) { ToGraveyard(caster, source); }
void DiscardSpell(int caster, int source) { ToGraveyard(caster, source); }
void DestroySpell(int caster, int source) { ToGraveyard(caster, source); }
void UnsummonSpell(int caster, int source) { ToGraveyard(caster, source); }
void RaiseDeadSpell(int caster, int source) { ToGraveyard(caster, source); }
void CounterSpell(int caster, int source) { ToGraveyard(caster, source); }
void PreventSpell(int caster, int source) { ToGraveyard(caster, source); }
void GainLifeSpell(int caster, int source) { ToGraveyard(caster, source); }
void LoseLifeSpell(int caster, int source) { ToGraveyard(caster, source); }
void DamageSkill(int, int) {}
void GainLifeSkill(int, int) {}
void LoseLifeSkill(int, int) {}
void DrawAndDiscardSkill(int, int) {}
void PowerSkill(int, int) {}
