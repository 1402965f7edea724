// The whole run of the program, from its first unit to the end of the
// process, as the program's entry makes it (and tests that run the program
// inside their own process).
#pragma once

// Runs PRUVO1B to its end, however it ends (its normal end, the end of
// redirected input, the fatal report), then FinishProgram. The console, the
// keyboard and the command tail must be set up. Returns the exit code, 0.
int RunProgram();

// The last steps of every way out: closes every file, writes what the
// console holds and puts the terminal back. Returns the exit code, 0.
int FinishProgram();
