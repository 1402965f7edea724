#include "platform/console/console.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/base/run_time_error.h"
#include "platform/console/console_state.h"
#include "platform/console/terminal_render.h"
#include "platform/host/host_calls.h"
#include "platform/host/host_fs.h"

namespace {

// Redirected output is written in pieces of this size, so that a long scan
// into a file or pipe costs one write per piece rather than one per line.
constexpr std::size_t kHeldSize = 64 * 1024;

// A terminal takes its lines a frame at a time: a line is written once this
// long has passed since the last write, and a line held meanwhile goes out
// when the frame timer fires (if nothing wrote it before). One write per
// line cost a write(2) and a wake-up of the terminal's reader per line;
// bench/run.sh "shown on a terminal": see bench/PROFILE.md for what it
// bought.
constexpr std::int64_t kFrameNs = 1000000000 / 60;

const char kLineEnd[] = "\r\n";

ConsoleState& console = ConsoleModel;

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

// On a terminal: when held output last went out. The frame timer's handler
// writes it too, so it is a lock-free atomic.
std::atomic<std::int64_t> lastWriteNs{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// A one-shot timer whose signal goes to the thread that prints (so that no
// other thread's system calls are cut short by it). Armed when a line is
// held, disarmed by every flush, so that it never fires in a wait of the
// program's own.
struct FrameTimer {
  timer_t id{};
  pid_t process = 0;  // the process that created it; a forked child has none
  bool ours = false;  // created by this process (checked by ConsoleStart)
  volatile sig_atomic_t armed = 0;
};

FrameTimer frameTimer;

// A failed write (a closed pipe, a full disk) is not the program's failure:
// the rest of the output is dropped and the program carries on. Uses write
// and poll only, so a signal handler may call it. Stops early, under
// `stopForSignal`, once an ending signal was deferred.
enum class SignalStop { Yes, No };

void WriteHeld(SignalStop stopForSignal) {
  while (held.written < held.length && held.lost == 0) {
    const ssize_t count = HostCallTable.write(STDOUT_FILENO, held.bytes + held.written,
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

void Emit(const char* data, std::size_t size) { Hold(data, size); }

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

// The signal's handler runs again, now with nothing in its way: it writes
// what is still held and ends the program.
void RaiseDeferred() {
  const int deferred = held.deferredSignal;
  if (deferred != 0) {
    held.deferredSignal = 0;
    raise(deferred);
  }
}

// The coarse clock is read in user space (vDSO), with no system call; its
// tick of a few milliseconds is fine for frames of 16.
std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the handlers of the frame timer and of a stop write: what is held,
// unless ConsoleFlush (or another handler) is writing it already. Counted as
// a flush's write, so that an ending signal meanwhile waits for it instead of
// writing the same bytes again. The bytes stay counted (as written) until
// the next ConsoleFlush, since the program may be in the middle of holding
// more.
void WriteHeldUnlessWriting() {
  if (held.writing != 0) return;
  held.writing = 1;
  WriteHeld(SignalStop::Yes);
  held.writing = 0;
  RaiseDeferred();
}

void OnFrameTimer(int) {
  const int savedErrno = errno;
  frameTimer.armed = 0;
  WriteHeldUnlessWriting();
  lastWriteNs = NowNs();
  errno = savedErrno;
}

void StartFrameTimer() {
  frameTimer.ours = frameTimer.process == getpid();
  if (frameTimer.ours) return;
  frameTimer = FrameTimer{};
  struct sigaction action {};
  action.sa_handler = OnFrameTimer;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGRTMIN, &action, nullptr) != 0) return;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGRTMIN;
  event._sigev_un._tid = gettid();
  if (timer_create(CLOCK_MONOTONIC, &event, &frameTimer.id) != 0) return;
  frameTimer.process = getpid();
  frameTimer.ours = true;
}

void ArmFrameTimer(std::int64_t delayNs) {
  if (frameTimer.armed != 0 || !frameTimer.ours) return;
  itimerspec when{};
  when.it_value.tv_nsec = static_cast<long>(std::clamp<std::int64_t>(delayNs, 1, kFrameNs));
  if (timer_settime(frameTimer.id, 0, &when, nullptr) == 0) frameTimer.armed = 1;
}

void DisarmFrameTimer() {
  if (frameTimer.armed == 0) return;
  const itimerspec never{};
  timer_settime(frameTimer.id, 0, &never, nullptr);
  frameTimer.armed = 0;
}

void EndLine() {
  Emit(kLineEnd, 2);
  console.column = 1;
  if (!ConsoleIsTerminal()) return;
  const std::int64_t sinceWriteNs = NowNs() - lastWriteNs;
  if (sinceWriteNs >= kFrameNs) {
    ConsoleFlush();
  } else {
    ArmFrameTimer(kFrameNs - sinceWriteNs);
  }
}

std::size_t RoomOnLine() { return static_cast<std::size_t>(kScreenWidth + 1 - console.column); }

}  // namespace

ConsoleState ConsoleModel;

void ConsoleStart() {
  ConsoleFlush();
  console = ConsoleState{};
  lastWriteNs = 0;
  held.lost = 0;
  console.terminal = HostCallTable.isatty(STDOUT_FILENO) == 1;
  frameTimer.ours = false;
  if (console.terminal) StartFrameTimer();
  // A reader that goes away (a pager quit early) must not kill the scan.
  signal(SIGPIPE, SIG_IGN);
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

bool ConsoleIsTerminal() { return console.terminal; }

void ConsoleFlush() {
  if (held.length == 0) return;
  held.writing = 1;
  WriteHeld(SignalStop::Yes);
  if (held.deferredSignal == 0) {
    held.length = 0;
    held.written = 0;
  }
  held.writing = 0;
  if (ConsoleIsTerminal()) {
    lastWriteNs = NowNs();
    DisarmFrameTimer();
  }
  RaiseDeferred();
}

bool ConsoleHoldsOutput() { return held.length != 0; }

bool ConsoleDeferEnding(int signalNumber) {
  if (held.writing == 0) return false;
  if (held.deferredSignal == 0) held.deferredSignal = signalNumber;
  return true;
}

void ConsoleWriteHeld() {
  // The process ends after this: the frame timer's handler must not write
  // the same bytes from inside it.
  held.writing = 1;
  WriteHeld(SignalStop::No);
}

void ConsoleWriteHeldBeforeStop() {
  // Output that cannot be taken now (a terminal stopped by Ctrl-S, a full
  // pipe) stays held: a job must stop when it is told to, not once its
  // reader is back.
  pollfd room{STDOUT_FILENO, POLLOUT, 0};
  if (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) return;
  // A ConsoleFlush that was interrupted goes on with its write once the job
  // continues.
  WriteHeldUnlessWriting();
}

void OpenStandardStreams() {
  // Where not even /dev/null can be opened, a scan could write its report
  // into a picture: the program ends at once, as at its normal end.
  if (HostOpenStandardDescriptors() != 0) std::exit(0);
}
