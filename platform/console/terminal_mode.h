// The mode of a terminal on standard input, for the keyboard poll.
//
// The terminal is the program's to change only while it is the controlling
// terminal of the program's session and the program's process group is its
// foreground group. Any other terminal (after setsid, or one that controls
// another session) is never switched, armed or read: its keys belong to
// whoever owns it. A terminal that controls the session but has another
// foreground group (a background job) is left alone until the job is in the
// foreground again.
//
// While the program owns it, the terminal is non-canonical and silent (no
// echo; ISIG stays, so Ctrl-C still interrupts). VMIN and VTIME stay as
// they are: every read of the terminal is preceded by a poll that found
// input, so they never make one wait, and a program beside this one that
// reads the same terminal (a pager) keeps its own. Switching and restoring
// use TCSANOW, which leaves typed-ahead input where it is, for the poll or
// for whatever reads the terminal after the program.
//
// The mode is put back on every way out: the normal end and the ending
// signals, whose handlers (platform/console/ending_signals.h) call
// TerminalModeRestore, and a stop by SIGTSTP (Ctrl-Z), before the job stops.
// A restore puts the noted mode back only while the terminal still has the
// mode this program set: a mode that another program set meanwhile is that
// program's to put back. SIGSTOP cannot be caught: the job stops with the
// terminal as it is, and on SIGCONT the mode is switched again when the job
// is in the foreground, or restored (with SIGTTOU blocked, so that the job
// is not stopped for it) when it continues in the background. The signal
// of arriving keys (platform/console/key_arrival.h) is armed with every
// switch and disarmed with every restore. A stop also writes what the
// console holds, so that it shows while the job is stopped.
#pragma once

// Notes the terminal's mode and whether it is the session's controlling
// terminal, installs the stop and continue handlers (once; a SIGTSTP that
// is ignored stays ignored) and switches the mode when the program owns the
// terminal.
void TerminalModeStart();

// Switches the mode when it is not switched yet. False when the program
// does not own the terminal (see above): the keyboard is not ours to read
// then.
bool TerminalModeEnsure();

// Puts back the mode that TerminalModeStart noted, if it was switched and
// the terminal still has the switched mode, and disarms the signal of
// arriving keys. Safe to call more than once, and from a signal handler.
void TerminalModeRestore();
