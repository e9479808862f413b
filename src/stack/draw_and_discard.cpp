// Drawing and discarding: the draw spell, the discard spell the opponent suffers, and the
// draw-and-discard skill of creatures. The drawing and the choice are the turn's own DrawCard
// and ChooseDiscard; this file decides how often they run and writes the lines around them.
#include "core/console.h"
#include "core/game_state.h"
#include "core/turn_phases.h"
#include "core/zone_listing.h"
#include "stack/effect_text.h"
#include "stack/effects.h"

namespace {

constexpr int kDrawnWidth = 2;  // drawn card indices and discarded numbers, in 2 columns

// "<caster><source> draw <count> card." and one " and draw card no#" line per card; a library
// that runs dry is reported by DrawCard itself, and its answer is written all the same.
void DrawCards(int caster, int source, int count) {
  WriteNameAndNumber(caster, players[caster].stats[source].number);
  ConWrite(" draw ");
  ConWriteInt(count);
  ConWrite(" card.");
  ConLineEnd();
  for (int k = 0; k < count; ++k) {
    int16_t drawn = DrawCard(caster == 0, caster);
    ConWrite(" and draw card no#");
    WriteDrawnNumber(caster, drawn, kDrawnWidth);
    ConLineEnd();
  }
}

}  // namespace

void DrawSpell(int caster, int source) {
  int count = players[caster].stats[source].power;
  if (count <= 0) return;
  SourceToGraveyard(caster, source);
  DrawCards(caster, source, count);
}

void DiscardSpell(int caster, int source) {
  int opponent = Opponent(caster);
  int count = players[caster].stats[source].power;
  if (count <= 0) return;
  ConLineEnd();
  SourceToGraveyard(caster, source);
  // The line names the player who discards, with the number of the spell.
  WriteNameAndNumber(opponent, players[caster].stats[source].number);
  ConWrite(" discard ");
  ConWriteInt(count);
  ConWrite(" card.");
  ConLineEnd();
  // ChooseDiscard turns to the discarder's colour, and the rest stays in it.
  for (int k = 0; k < count; ++k) {
    int16_t answer = ChooseDiscard(opponent == 0, opponent);
    ConWrite("discard=");
    ConWriteInt(answer, kDrawnWidth);
    ConLineEnd();
  }
}

void DrawAndDiscardSkill(int caster, int source) {
  int count = players[caster].stats[source].tapAbilityCode;
  if (count <= 0) return;
  DrawCards(caster, source, count);
  WriteNameAndNumber(caster, players[caster].stats[source].number);
  ConWrite(" discard a card.");
  ConLineEnd();
  int16_t answer = ChooseDiscard(caster == 0, caster);
  ConWrite(" and discard no#");
  ConWriteInt(answer, kDrawnWidth);
  ConLineEnd();
}
