// The signature of a fixed set of seeded, scripted sessions: a hash of everything they write
// and of the state they end in. A change that means to keep the game's behaviour keeps it; a
// change of game output or rules moves it, and then the committed value is updated on purpose.
#pragma once

#include <cstdint>
#include <string>

// The keys of one session: both players set up with a 60-card plan in three colours, player
// 0's first turn, and player 1's turn up to his discard question, where the input ends.
std::string SessionScript();

// Runs the session once for each of the seeds 1 to 4, in a scratch folder of its own (the
// automatic saves go there and are removed with it), and hashes what they wrote and left.
uint64_t ScriptedSessionSignature();

// The signature as 16 lower-case hexadecimal digits, as it is committed in
// bench/session_signature.txt.
std::string SignatureText(uint64_t signature);
