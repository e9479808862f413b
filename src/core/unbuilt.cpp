// Seams for the parts of the game that are not built yet. Each does nothing, and says here
// what that means for play, so nothing pretends to work:
// - the action menu offers no actions: phases that open it pass at once;
// - nothing is ever cast, so the stack is always empty;
// - no land is ever tapped, so there is no mana to burn.
#include "core/action_menu.h"
#include "play/mana.h"
#include "stack/stack.h"

void ActionMenu(bool, int) {}
int16_t ResolveStackTop() {
  return 0;
}
void ApplyManaBurn() {}
