// The keyboard poll and the terminal mode of standard input.
//
// Standard input a terminal: KeyboardStart puts it into non-canonical,
// no-echo mode for the run when the program owns it (its session's
// controlling terminal, the program in the foreground:
// platform/console/terminal_mode.h; a terminal it does not own is never
// read), and every way out restores it (normal end, the
// fatal report, the ending signals of platform/console/ending_signals.h; the signal
// then ends the process the usual way). A poll reads no further than the
// end of the key it takes, so keys typed ahead stay in the terminal's input.
// A poll reads the terminal only when the signal of arriving input
// (platform/console/key_arrival.h) came since the last poll that found nothing, after
// a poll that took a key, after the job continued, and every 1,024th poll;
// the others return at once without a system call.
// Standard input anything else (file, pipe, /dev/null, closed): every poll
// reads one byte. Either way, what the console holds is written before a
// read that waits.
#pragma once

#include "platform/base/bytes.h"

// Notes what standard input is, installs the ending signals' handlers
// (platform/console/ending_signals.h) and, for a terminal, switches its mode
// (platform/console/terminal_mode.h). Ends a KeyboardScript.
void KeyboardStart();

// Puts the terminal back the way KeyboardStart found it. Safe to call more
// than once, and from a signal handler.
void KeyboardRestore();

// Never waits. Standard input a terminal: empty text when no key is waiting;
// one character for a key with a character (Escape is the single character
// 27); 0 and the PC scan code for cursor, function and other keys that arrive
// as escape sequences (never taken for Escape; the keys and their codes are
// in platform/console/key_sequences.h); one key per call, read byte by byte: the
// only byte ever read ahead is the one that shows the key before it to be
// over (after a lone ESC, or breaking a sequence off), and the next poll
// starts with it; no key while the program does not own the terminal. Standard input not a terminal: one byte
// read, as a one-character text; when none can be read the program ends at once (EndProgram); a non-blocking
// descriptor that has no byte yet gives empty text.
Bytes PollKey();

// Never waits, never takes a key and never ends the program: true when the
// next PollKey will give Escape. A key that has come is looked at and kept
// for that poll (so a wait elsewhere can end on Escape and the scan's own
// poll still sees it); once one is kept, later calls look at it alone.
bool EscapeWaiting();

// True once the end of redirected input has ended the program.
bool InputEndedTheProgram();

// For the fatal report: discards keys typed ahead, waits for one key press.
void WaitForKey();

// True when standard input is a terminal.
bool StandardInputIsConsole();

// For tests that run the program inside the test process: every later poll
// takes the next byte of `input` as redirected input, and the end of `input`
// ends the program.
void KeyboardScript(const Bytes& input);
