#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/run_time_error.h"

namespace {

// Redirected output is written in pieces of this size, so that a long scan
// into a file or pipe costs one write per piece rather than one per line.
constexpr std::size_t kHeldSize = 64 * 1024;

// A terminal takes its lines a frame at a time: a line is written once this
// long has passed since the last write. One write per line cost a write(2)
// and a wake-up of the terminal's reader per line; bench/run.sh "shown on a
// terminal" at 10,000 files: see bench/PROFILE.md for what it bought.
constexpr std::int64_t kFrameNs = 1000000000 / 60;

const char kLineEnd[] = "\r\n";

struct ConsoleState {
  ConsoleSink sink = ConsoleSink::StandardOutput;
  bool terminal = false;
  int column = 1;
  std::int64_t lastWriteNs = 0;  // on a terminal: when held output last went out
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

bool PlainAscii(const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

void EmitText(const Bytes& text, std::size_t start, std::size_t length) {
  // Printable ASCII is shown as it is: held without the rendering's copy
  // (bench/run.sh "shown on a terminal"; bench/PROFILE.md).
  if (ConsoleIsTerminal() && !PlainAscii(text.data() + start, length)) {
    Emit(TerminalRendering(text.substr(start, length)));
  } else {
    Emit(text.data() + start, length);
  }
}

// The coarse clock is read in user space (vDSO), with no system call; its
// tick of a few milliseconds is fine for frames of 16.
std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void EndLine() {
  Emit(kLineEnd, 2);
  console.column = 1;
  if (ConsoleIsTerminal() && NowNs() - console.lastWriteNs >= kFrameNs) ConsoleFlush();
}

// The signal's handler runs again, now with nothing in its way: it writes
// what is still held and ends the program.
void RaiseDeferred() {
  const int deferred = held.deferredSignal;
  if (deferred != 0) {
    held.deferredSignal = 0;
    raise(deferred);
  }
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
  if (ConsoleIsTerminal()) console.lastWriteNs = NowNs();
  RaiseDeferred();
}

bool ConsoleHoldsOutput() { return held.length != 0; }

bool ConsoleDeferEnding(int signalNumber) {
  if (held.writing == 0) return false;
  if (held.deferredSignal == 0) held.deferredSignal = signalNumber;
  return true;
}

void ConsoleWriteHeld() { WriteHeld(SignalStop::No); }

void ConsoleWriteHeldBeforeStop() {
  // A ConsoleFlush that was interrupted goes on with its write once the job
  // continues.
  if (held.writing != 0) return;
  // Counted as a flush's write, so that an ending signal meanwhile waits for
  // it instead of writing the same bytes again. The bytes stay counted (as
  // written) until the next ConsoleFlush, since the program may be in the
  // middle of holding more.
  held.writing = 1;
  WriteHeld(SignalStop::Yes);
  held.writing = 0;
  RaiseDeferred();
}

const std::string& ConsoleCaptured() { return console.captured; }
