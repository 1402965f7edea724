// The process: command tail, environment, and the end of the program.
#pragma once

#include <vector>

#include "platform/bytes.h"

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null, before anything else is opened: otherwise the first file the
// program opened would take the number of a standard stream, and the
// console's output would be written into it. The first call of the entry;
// where not even /dev/null can be opened, the program ends there, exit code 0.
void OpenStandardStreams();

// Rebuilds the DOS command tail from the program's arguments (argv[1] on),
// joined by single blanks, and reads it by ReadCommandTail. Kept for
// CommandTail.
void SetCommandArguments(int argc, const char* const* argv);

// The command tail as the program sees it: leading blanks (20h only)
// skipped, cut at the first CR or NUL, a to z upper-cased, nothing else
// changed. No length limit: a long host path is never cut.
Bytes ReadCommandTail(const Bytes& raw);

// The tail set by SetCommandArguments.
const Bytes& CommandTail();

// The value of the first environment entry that begins with `name` followed
// by "=", byte for byte; empty when there is none.
Bytes EnvironmentValue(const Bytes& name);

// The same rule over a given list of entries.
Bytes EnvironmentLookup(const std::vector<Bytes>& entries, const Bytes& name);

// What EndProgram throws; the program's entry catches it and ends with 0.
struct ProgramEnded {};

// Ends the program at once, as at its normal end: flushes the console and
// unwinds to the entry, which closes every file, restores the terminal and
// exits with code 0.
[[noreturn]] void EndProgram();

// The last steps of every way out: close all files, flush the console,
// restore the terminal. Returns the exit code, 0.
int FinishProcess();
