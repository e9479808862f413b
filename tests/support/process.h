// Test support: runs the real game binary.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status;          // exit code, or 128 + signal number when a signal ended it
};

// Runs the game binary with args, standard input from input, and waits for it.
ProcessResult RunGame(const std::vector<std::string>& args, const std::string& input);
