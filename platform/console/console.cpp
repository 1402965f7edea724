#include "platform/console/console.h"
#include "platform/console/terminal_render.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/base/run_time_error.h"

namespace {

// Redirected output is written in pieces of this size, so that a long scan
// into a file or pipe costs one write per piece rather than one per line.
constexpr std::size_t kHeldSize = 64 * 1024;

const char kLineEnd[] = "\r\n";

struct ConsoleState {
  ConsoleSink sink = ConsoleSink::StandardOutput;
  bool terminal = false;
  int column = 1;
  std::string captured;  // everything written under ConsoleSink::Capture
};

ConsoleState console;

// The bytes for standard output not written yet. The handler of an ending
// signal writes them (ConsoleWriteHeld), so they live in a fixed array and
// the counts are single sig_atomic_t stores: bytes [written, length) are
// held, and a byte is counted only once it is in place.
struct HeldOutput {
  char bytes[kHeldSize];
  volatile sig_atomic_t length = 0;
  volatile sig_atomic_t written = 0;
  volatile sig_atomic_t writing = 0;         // ConsoleFlush is in its write
  volatile sig_atomic_t deferredSignal = 0;  // an ending signal that came then
  volatile sig_atomic_t lost = 0;            // the output cannot be written
};

HeldOutput held;

// A failed write (a closed pipe, a full disk) is not the program's failure:
// the rest of the output is dropped and the program carries on. Uses write
// and poll only, so a signal handler may call it. Stops early, under
// `stopForSignal`, once an ending signal was deferred.
enum class SignalStop { Yes, No };

void WriteHeld(SignalStop stopForSignal) {
  while (held.written < held.length && held.lost == 0) {
    const ssize_t count = write(STDOUT_FILENO, held.bytes + held.written,
                                static_cast<std::size_t>(held.length - held.written));
    if (count > 0) {
      held.written = held.written + static_cast<sig_atomic_t>(count);
    } else if (count < 0 && errno == EINTR) {
      // The signal's handler ran; the loop test below decides.
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left our output descriptor non-blocking: wait until it drains.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) held.lost = 1;
    } else {
      held.lost = 1;
    }
    if (stopForSignal == SignalStop::Yes && held.deferredSignal != 0) return;
  }
}

void Hold(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t used = static_cast<std::size_t>(held.length);
    const std::size_t piece = std::min(size, kHeldSize - used);
    std::memcpy(held.bytes + used, data, piece);
    // The bytes are in place before a handler can see them counted.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held.length = static_cast<sig_atomic_t>(used + piece);
    data += piece;
    size -= piece;
    if (static_cast<std::size_t>(held.length) == kHeldSize) ConsoleFlush();
  }
}

void Emit(const char* data, std::size_t size) {
  if (console.sink == ConsoleSink::Capture) {
    console.captured.append(data, size);
    return;
  }
  Hold(data, size);
}

void Emit(const std::string& bytes) { Emit(bytes.data(), bytes.size()); }

void EmitText(const Bytes& text, std::size_t start, std::size_t length) {
  if (ConsoleIsTerminal()) {
    Emit(TerminalRendering(text.substr(start, length)));
  } else {
    Emit(text.data() + start, length);
  }
}

void EndLine() {
  Emit(kLineEnd, 2);
  console.column = 1;
  if (ConsoleIsTerminal()) ConsoleFlush();
}

std::size_t RoomOnLine() { return static_cast<std::size_t>(kScreenWidth + 1 - console.column); }

}  // namespace

void ConsoleStart(ConsoleSink sink) {
  ConsoleFlush();
  console = ConsoleState{};
  held.lost = 0;
  console.sink = sink;
  if (sink == ConsoleSink::StandardOutput) {
    console.terminal = isatty(STDOUT_FILENO) == 1;
    // A reader that goes away (a pager quit early) must not kill the scan.
    signal(SIGPIPE, SIG_IGN);
  }
}

void ConsoleResetWindow() {
  if (ConsoleIsTerminal()) Emit("\x1b[r");
  console.column = 1;
}

void ConsoleClear() {
  if (ConsoleIsTerminal()) Emit("\x1b[2J\x1b[H");
  console.column = 1;
}

void ConsoleMoveToColumn(int column) {
  if (column < 1 || column > kScreenWidth) RaiseError(kErrIllegalFunctionCall);
  if (ConsoleIsTerminal()) {
    Emit("\x1b[" + std::to_string(column) + "G");
  } else if (column > console.column) {
    Emit(std::string(static_cast<std::size_t>(column - console.column), ' '));
  }
  console.column = column;
}

void ConsolePrint(const Bytes& text) {
  if (text.empty()) return;
  if (console.column > 1 && text.size() > RoomOnLine()) EndLine();
  std::size_t start = 0;
  while (start < text.size()) {
    // Column 81 is the wrap held back after column 80: taken only when more
    // text follows, so a line that ends in column 80 ends with one CR LF.
    if (console.column > kScreenWidth) EndLine();
    const std::size_t length = std::min(RoomOnLine(), text.size() - start);
    EmitText(text, start, length);
    console.column += static_cast<int>(length);
    start += length;
  }
}

void ConsolePrintLine(const Bytes& text) {
  ConsolePrint(text);
  ConsoleNewLine();
}

void ConsoleNewLine() { EndLine(); }

void ConsolePrintIntegerLine(std::int16_t value) {
  const int wide = value;
  Bytes text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  text += ' ';
  // One text, so the fitting rule moves the whole number, never half of it.
  ConsolePrint(text);
  ConsoleNewLine();
}

int ConsoleColumn() { return console.column; }

bool ConsoleIsTerminal() { return console.sink == ConsoleSink::StandardOutput && console.terminal; }

void ConsoleFlush() {
  if (held.length == 0) return;
  held.writing = 1;
  WriteHeld(SignalStop::Yes);
  if (held.deferredSignal == 0) {
    held.length = 0;
    held.written = 0;
  }
  held.writing = 0;
  // The signal's handler runs again, now with nothing in its way: it writes
  // what is still held and ends the program.
  const int deferred = held.deferredSignal;
  if (deferred != 0) {
    held.deferredSignal = 0;
    raise(deferred);
  }
}

bool ConsoleHoldsOutput() { return held.length != 0; }

bool ConsoleDeferEnding(int signalNumber) {
  if (held.writing == 0) return false;
  if (held.deferredSignal == 0) held.deferredSignal = signalNumber;
  return true;
}

void ConsoleWriteHeld() { WriteHeld(SignalStop::No); }

const std::string& ConsoleCaptured() { return console.captured; }
