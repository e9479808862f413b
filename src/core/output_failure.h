// What happens when output the player relies on can no longer be written: the screen (standard
// output, a pipe, a file) or the session record. The program does not play on blind.
#pragma once

// Exit status of a program ended by a failed write.
constexpr int kOutputFailedStatus = 1;

// Ends the program after a failed write of what ("standard output", "the session record"):
// one line on standard error with the reason (errno value error), the record finished (unless
// it is what failed), the terminal put back; exit status kOutputFailedStatus. Not for signal
// handlers.
[[noreturn]] void EndForFailedOutput(const char* what, int error);
