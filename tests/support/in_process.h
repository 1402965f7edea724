// Runs the program inside the test process, with its console captured and
// its standard input scripted, so that tests can plant faults and fix the
// clock. Each run starts from a fresh DOS view and fresh program variables.
#pragma once

#include <string>
#include <vector>

// Runs PRUVO1B with `arguments` as the command line (joined by blanks into
// the command tail) and `input` as redirected standard input; gives what a
// redirected standard output would have received.
std::string RunInProcess(const std::vector<std::string>& arguments, const std::string& input);
