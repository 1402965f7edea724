// The mode of a terminal on standard input, for the keyboard poll.
//
// While the program runs, the terminal is non-canonical and silent (no echo,
// VMIN 0, VTIME 0, so a read never waits; ISIG stays, so Ctrl-C still
// interrupts). It gets its own mode back on every way out: the normal end,
// SIGINT, SIGTERM, SIGHUP and the crash signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), whose handlers then hand the signal to the action that
// was in force before (the default one: the process dies of it), and for the
// time the job is stopped (SIGTSTP); SIGCONT switches it again. The mode is
// only ever changed while the program's job is in the foreground: a
// background job leaves the terminal to the job that owns it.
#pragma once

// Notes the terminal's mode, installs the handlers (once; a signal that is
// ignored stays ignored) and switches the mode when in the foreground.
void TerminalModeStart();

// Switches the mode when it is not switched yet. False when another job owns
// the terminal: the keyboard is not ours to read then.
bool TerminalModeEnsure();

// Puts back the mode that TerminalModeStart noted, if it was switched. Safe
// to call more than once, and from a signal handler.
void TerminalModeRestore();
