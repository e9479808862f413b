// Lands and the mana pool.
#pragma once

// End of a phase: in the phases that burn mana, both players lose life for the mana left in
// their pools, and the pools empty.
void ApplyManaBurn();
