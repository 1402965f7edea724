// The mode of a terminal on standard input, for the keyboard poll.
//
// While the program runs, the terminal is non-canonical and silent (no echo,
// VMIN 0, VTIME 0, so a read never waits; ISIG stays, so Ctrl-C still
// interrupts). It gets its own mode back on every way out: the normal end
// and the ending signals, whose handlers (platform/console/ending_signals.h) call
// TerminalModeRestore, and for the time the job is stopped (SIGTSTP);
// SIGCONT switches it again. Switching and restoring use TCSANOW, which
// leaves typed-ahead input where it is, for the poll or for whatever reads
// the terminal after the program. The mode is only ever changed while the
// program's job is in the foreground: a background job leaves the terminal
// to the job that owns it. The signal of arriving keys (platform/console/key_arrival.h)
// is armed with the switch and disarmed with every restore. A stop also
// writes what the console holds, so that it shows while the job is stopped.
#pragma once

// Notes the terminal's mode, installs the stop and continue handlers (once;
// a SIGTSTP that is ignored stays ignored) and switches the mode when in the
// foreground.
void TerminalModeStart();

// Switches the mode when it is not switched yet. False when another job owns
// the terminal: the keyboard is not ours to read then.
bool TerminalModeEnsure();

// Puts back the mode that TerminalModeStart noted, if it was switched. Safe
// to call more than once, and from a signal handler.
void TerminalModeRestore();
