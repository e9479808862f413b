// The shared spell stack and its resolution.
#pragma once

// Resolves the top entry of the stack; returns more than 0 when it resolved one, 0 when the
// stack was empty.
int ResolveStackTop();
