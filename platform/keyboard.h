// The keyboard poll and the terminal mode of standard input.
//
// Standard input a terminal: KeyboardStart puts it into non-canonical,
// no-echo mode for the run, and every way out restores it (normal end, the
// fatal report, SIGINT, SIGTERM, SIGHUP and crashes; the signal then ends the
// process the usual way). Standard input anything else (file, pipe,
// /dev/null, closed): every poll reads one byte.
#pragma once

#include "platform/bytes.h"

// Notes what standard input is and, for a terminal, switches its mode and
// installs the handlers that restore it (platform/terminal_mode.h). Ends a
// KeyboardScript.
void KeyboardStart();

// Puts the terminal back the way KeyboardStart found it. Safe to call more
// than once, and from a signal handler.
void KeyboardRestore();

// Never waits. Standard input a terminal: empty text when no key is waiting;
// one character for a key with a character (Escape is the single character
// 27); 0 and the PC scan code for cursor, function and other keys that arrive
// as escape sequences (never taken for Escape; the keys and their codes are
// in platform/key_sequences.h); one key per call; no key while the job is in
// the background. Standard input not a terminal: one byte read, as a
// one-character text; when none can be read the program ends at once
// (EndProgram); a non-blocking descriptor that has no byte yet gives empty
// text.
Bytes PollKey();

// For the fatal report: discards keys typed ahead, waits for one key press.
void WaitForKey();

// True when standard input is a terminal.
bool StandardInputIsConsole();

// For tests that run the program inside the test process: every later poll
// takes the next byte of `input` as redirected input, and the end of `input`
// ends the program.
void KeyboardScript(const Bytes& input);
