// The signals that end the program, and what runs before they do.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU, SIGXFSZ and the crash signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT): the handler puts the terminal back (terminal_mode.h),
// writes what the console holds (console.h) and hands the signal to the
// action that was in force before (the default one: the process dies of
// it). Once one of them is being handled, another ends the process at once,
// even while that write waits for a reader. A signal that was ignored at
// the start stays ignored.
#pragma once

// Installs the handlers, once; later calls do nothing.
void EndingSignalsStart();
