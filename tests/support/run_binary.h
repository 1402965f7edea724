// Runs the built pruvo binary as a child process, the way a user would.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct BinaryRun {
  std::string output;  // everything written to standard output
  std::string errors;  // everything written to standard error
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, if any
  bool timedOut = false;
};

struct BinaryOptions {
  std::vector<std::string> arguments;
  std::string input;                                             // standard input bytes
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::vector<std::string> unset;                                // removed in the child
  std::string workingDirectory;                                  // empty: inherit
  std::vector<std::string> launcher;  // words run in front of the binary (setpriv ...)
  int timeoutSeconds = 30;
};

// Runs `PRUVO_BINARY` (behind the launcher's words, if any) with the
// options. Standard input is a pipe holding `input`, closed after it;
// standard output and standard error are pipes read to their ends; the
// environment variable PRUVO is removed unless the options set it; the
// child starts with the default action for every signal the tests send.
BinaryRun RunPruvoBinary(const BinaryOptions& options);

// In a forked child, before it execs the binary: the environment the options
// give (PRUVO removed unless set), the default action for SIGINT, SIGTERM,
// SIGHUP and SIGPIPE with no signal blocked, and the working directory.
void PrepareBinaryChild(const BinaryOptions& options);
