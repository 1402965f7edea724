// A run of the binary that the test feeds as it goes: standard input a pipe
// the test writes to, standard output a file, and a look at whether the run
// is waiting for its next byte.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/run_binary.h"

struct LiveRun {
  pid_t pid = -1;
  int input = -1;  // the write end of the run's standard input
  std::string outputPath;
};

// Starts PRUVO_BINARY with the options' arguments and environment (as
// PrepareBinaryChild sets them up), its standard output the file
// `outputPath`, made afresh.
LiveRun StartLiveRun(const BinaryOptions& options, const std::string& outputPath);

// True when the process sits in read(2) on its standard input, as
// /proc/<pid>/syscall shows it; where that file is closed to us, a
// sleeping process counts.
bool WaitsOnStandardInput(pid_t pid);

// How many threads process `pid` has, as /proc/<pid>/task lists them; 0
// when that cannot be read.
int ThreadsOf(pid_t pid);

// Waits until WaitsOnStandardInput holds, at most `seconds`; gives whether it
// came.
bool WaitUntilWaitingOnStandardInput(pid_t pid, int seconds);

struct LiveEnd {
  int status = 0;  // as waitpid gives it
  std::string output;
};

// Closes the run's input (when still open), waits for its end and reads its
// output.
LiveEnd FinishLiveRun(LiveRun& run);
