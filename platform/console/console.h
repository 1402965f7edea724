// The text console: an 80-column screen with a cursor column.
//
// The model keeps the cursor column (1 to 80, and 81 right after a text that
// ended in column 80, until the next print decides whether that means a new
// line). Printing follows one rule: a text printed while the cursor is not in
// column 1 that does not fit into the rest of the line starts on a new line;
// a text wider than the rest of the line continues on the next line. Every
// line end is CR LF. The model counts one column per byte.
//
// Standard output a terminal: window reset, clear and column moves are ANSI
// sequences, and every byte that would be a control character for the
// terminal, and every byte that is not part of valid UTF-8, is shown as its
// code page 437 glyph in UTF-8; output is held a frame's time (1/60 s): a
// line end writes what is held once that long has passed since the last
// write, and a line that ends sooner goes out with a later one or when a
// one-shot timer (SIGRTMIN, to the printing thread) fires at the frame's end,
// whichever comes first.
// Standard output not a terminal: the bytes exactly as printed, no escape
// sequences; reset and clear write nothing; a move to the right writes blanks;
// a wrap at column 80 writes CR LF. Output is fully buffered then: one write
// per 64 KiB.
// Either way, what is held is written before every read that can wait
// (ConsoleFlush) and on every way out: the normal ends flush, and the
// handlers of the ending signals (platform/console/ending_signals.h) write it with
// ConsoleWriteHeld, and the stop handler (platform/console/terminal_mode.h) with
// ConsoleWriteHeldBeforeStop.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/bytes.h"

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null, before anything else is opened: otherwise the first file the
// program opened would take the number of a standard stream, and the
// console's output would be written into it. The first call of the entry;
// where not even /dev/null can be opened, the program ends there, exit code 0.
void OpenStandardStreams();

// Sets up the console for standard output (terminal or not); the cursor goes
// to column 1.
void ConsoleStart();

// Resets the text window to the whole screen; the cursor goes to column 1.
void ConsoleResetWindow();

// Clears the screen; the cursor goes to column 1.
void ConsoleClear();

// Moves the cursor to `column` of its row. Raises 5 outside 1 to 80, before
// anything is written.
void ConsoleMoveToColumn(int column);

// Prints `text` with no line end.
void ConsolePrint(const Bytes& text);

// Prints `text`, then a line end.
void ConsolePrintLine(const Bytes& text);

// Ends the line: CR LF, cursor to column 1.
void ConsoleNewLine();

// Prints `value` as the console prints an integer (a sign position that is a
// blank or "-", the digits, one blank), then a line end.
void ConsolePrintIntegerLine(std::int16_t value);

// True when standard output is a terminal.
bool ConsoleIsTerminal();

// Writes whatever is buffered.
void ConsoleFlush();

// True when bytes for standard output are held, not written yet.
bool ConsoleHoldsOutput();

// For the handler of a signal that ends the program; both async-signal-safe.
// ConsoleDeferEnding: true when the signal came while ConsoleFlush was
// writing; the signal is noted, and ConsoleFlush raises it again once its
// write is done, so no byte is written twice and none is skipped. The
// handler then returns at once. Otherwise false, and the handler may call
// ConsoleWriteHeld, which writes what is held with write(2). A signal that
// comes in the middle of a print finds the bytes counted so far, whole.
bool ConsoleDeferEnding(int signalNumber);
void ConsoleWriteHeld();

// For the handler of a signal that stops the job; async-signal-safe. Writes
// what is held unless the signal came while ConsoleFlush was writing (that
// write goes on when the job continues) or standard output cannot take
// bytes now (a terminal stopped by Ctrl-S, a full pipe). An ending signal that comes during
// this write waits for it, as during ConsoleFlush's.
void ConsoleWriteHeldBeforeStop();
