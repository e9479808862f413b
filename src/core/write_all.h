// The one write loop of the program: every byte that leaves through a file descriptor (the
// screen, standard error, a deck file) goes through it.
#pragma once

#include <cstddef>

// Writes all length bytes to fd, again after an interruption or a partial write. False on a
// failure, with errno saying why (ENOSPC when the descriptor takes no more without a reason).
// Calls nothing but write(), so a signal handler may use it.
bool WriteAll(int fd, const void* bytes, size_t length);
