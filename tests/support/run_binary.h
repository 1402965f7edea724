// Runs the built pruvo binary as a child process, the way a user would.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct BinaryRun {
  std::string output;  // everything written to standard output
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, if any
  bool timedOut = false;
};

struct BinaryOptions {
  std::vector<std::string> arguments;
  std::string input;                                       // standard input bytes
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::vector<std::string> unset;                          // removed in the child
  std::string workingDirectory;                            // empty: inherit
  int timeoutSeconds = 30;
};

// Runs `PRUVO_BINARY` with the options. Standard input is a pipe holding
// `input`, closed after it; the environment variable PRUVO is removed unless
// the options set it.
BinaryRun RunPruvoBinary(const BinaryOptions& options);
