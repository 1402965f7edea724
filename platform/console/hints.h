// Hints for Linux users, on standard error: the one channel. Nothing else
// in the program writes to standard error; the layers below report facts (a
// count, a reason, a path), and the texts of each kind are made from them
// in scan/ (command_hints, error_hints, closing_hints) and given here.
//
// Each hint is one plain line beginning with "pruvo: ", shown through the
// terminal rendering (platform/console/console.h), so no byte of a name or path can
// make an escape sequence. Hints are grouped by kind: the first hint of a
// kind carries the text, later ones of the same kind only count. When
// standard error is the terminal that standard output is, every hint waits
// for HintsFinish, so the 80-column screen of the scan is never broken, and
// a kind that came more than once ends with " (N times)". Otherwise a hint
// is written as it comes, and HintsFinish adds one line "pruvo: KIND: N
// times in all" for a kind that came again. A run without hints writes
// nothing to standard error. Writing hints never fails the program: a lost
// standard error loses the hints only.
#pragma once

#include <string>

// Notes what standard error is; forgets every hint. The console must be
// started (ConsoleStart) first. Until then (as in tests that run the
// program in-process) hints are dropped.
void HintsStart();

// A hint of `kind` (a short label such as "error 76 (path not found)
// moving") with its full `text`, which does not begin with "pruvo: ".
void Hint(const std::string& kind, const std::string& text);

// True when hints are given in this run (HintsStart ran):
// the work of making one can be skipped otherwise.
bool HintsActive();

// True once some hint was given in this run.
bool AnyHintGiven();

// True when standard error is a terminal.
bool HintsOnTerminal();

// Flushes the console, then writes the hints that waited and the counts,
// then `summary` as a last line when standard error is a terminal, a hint
// was given and `summary` is not empty.
void HintsFinish(const std::string& summary);
