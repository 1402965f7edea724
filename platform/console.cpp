#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "platform/run_time_error.h"

namespace {

// Redirected output is written in pieces of this size, so that a long scan
// into a file or pipe costs one write per piece rather than one per line.
constexpr std::size_t kRedirectedBufferSize = 64 * 1024;

const char kLineEnd[] = "\r\n";

struct ConsoleState {
  ConsoleSink sink = ConsoleSink::StandardOutput;
  bool terminal = false;
  int column = 1;
  std::string pending;   // bytes for standard output not written yet
  std::string captured;  // everything written under ConsoleSink::Capture
  bool outputLost = false;
};

ConsoleState console;

// A failed write (a closed pipe, a full disk) is not the program's failure:
// the rest of the output is dropped and the program carries on.
void WriteToStandardOutput(const char* data, std::size_t size) {
  while (size > 0 && !console.outputLost) {
    const ssize_t written = write(STDOUT_FILENO, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left our output descriptor non-blocking: wait until it drains.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) console.outputLost = true;
    } else {
      console.outputLost = true;
    }
  }
}

void Emit(const char* data, std::size_t size) {
  if (console.sink == ConsoleSink::Capture) {
    console.captured.append(data, size);
    return;
  }
  console.pending.append(data, size);
  if (!console.terminal && console.pending.size() >= kRedirectedBufferSize) ConsoleFlush();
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
  if (console.pending.empty()) return;
  WriteToStandardOutput(console.pending.data(), console.pending.size());
  console.pending.clear();
}

const std::string& ConsoleCaptured() { return console.captured; }
