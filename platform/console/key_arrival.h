// Being told that input arrived at the terminal on standard input, so that a
// keyboard poll that finds nothing costs no system call.
//
// While armed, the terminal's open file signals every arrival of input
// (O_ASYNC, owner the thread that started it, signal SIGURG) and the handler notes it. A
// poll asks KeyArrivalTake first and reads the terminal only when it says
// so. SIGURG and not SIGIO: for a terminal, setting O_ASYNC makes the
// foreground process group the owner until KeyArrivalArm names this thread
// instead, and a process of that group that does not handle the signal must
// not die of it (SIGURG is ignored by default, SIGIO ends a process).
//
// What arming changes on the open file (O_ASYNC, the owner, the signal) is
// shared with every process that uses the same open file, the shell
// included, so KeyArrivalDisarm puts back what KeyArrivalArm found; the
// terminal mode (platform/console/terminal_mode.h) arms and disarms with its own
// switch and restore, so every way out that restores the mode disarms too.
#pragma once

// Installs the signal's handler, once; later calls do nothing. Called by the
// thread that polls. Not async-signal-safe.
void KeyArrivalStart();

// Arms the signal on standard input, if it is not armed yet. False when it
// cannot be armed; KeyArrivalTake then always answers true. Async-signal-safe.
bool KeyArrivalArm();

// Puts back the open file's flags, owner and signal as KeyArrivalArm found
// them, if it is armed. Safe to call more than once, and from a signal
// handler.
void KeyArrivalDisarm();

// True when input may have arrived since the last call (and then clears the
// note), or when the signal is not armed. Never a system call.
bool KeyArrivalTake();

// Notes that input may be waiting: after a key was taken (more may be queued
// behind it), or when the job continues. Async-signal-safe.
void KeyArrivalNote();
