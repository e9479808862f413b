// Words the options take, read one way wherever an option takes them.
#pragma once

// "no" or "yes": *yes says which. False for anything else (nothing is set).
bool ParseNoOrYes(const char* text, bool* yes);
