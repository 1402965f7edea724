// The flags a Linux user types out of habit, each as the only argument:
// --help, -h and /? ask for the usage screen (the program then runs with an
// empty tail), --version for one line naming the program and its version.
// Any other command line is a DOS command tail.
#pragma once

enum class LinuxFlag { None, Help, Version };

// The flag that `argv` (argv[0] the program) is, if any.
LinuxFlag LinuxFlagOf(int argc, const char* const* argv);

// "pruvo 1.1 (PRUVO v1B)" and a line end on standard output; nothing else
// runs then, so the transcript holds this line alone.
void PrintVersionLine();
