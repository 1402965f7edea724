#include "platform/console/keyboard.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/base/fault_seam.h"
#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/ending_signals.h"
#include "platform/console/key_arrival.h"
#include "platform/console/key_sequences.h"
#include "platform/console/terminal_mode.h"

namespace {

// How long a poll looks for the rest of an escape sequence.
constexpr int kSequenceWaitMs = 5;

// The fatal report's pause before it discards typed-ahead keys.
constexpr long kPromptPauseMs = 50;

// A poll that was told of no input looks at the terminal anyway every this
// many polls: for a job that another job gave the foreground to without
// stopping it, and in case a signal of arriving input was ever missed. The
// polls between cost no system call; before, every poll made three
// (tcgetpgrp, getpgrp, read): bench/run.sh "shown on a terminal", see
// bench/PROFILE.md.
constexpr int kPollsBetweenLooks = 1024;

struct KeyboardState {
  bool terminal = false;
  bool scripted = false;
  // Redirected standard input that a read can wait on (a pipe, a socket, a
  // device); a regular file never makes a read wait.
  bool inputMayWait = false;
  bool noWaitReadRefused = false;  // preadv2 without waiting not offered here
  Bytes script;
  std::size_t scriptNext = 0;
  // The byte that showed the key before it to be over (a byte after ESC that
  // does not begin a sequence, or one that breaks a sequence off): a
  // terminal cannot be peeked, so it was read, and it is the next poll's.
  Bytes carried;
  bool inputEnded = false;  // the end of redirected input ended the program
  // A key EscapeWaiting looked at: the next poll's.
  Bytes kept;
  bool keyKept = false;
  int pollsUntilLook = 0;
};

KeyboardState keyboard;

// The end of redirected input: what the console holds is written, and the
// program ends as at its normal end.
[[noreturn]] void EndAtEndOfInput() {
  keyboard.inputEnded = true;
  ConsoleFlush();
  EndProgram();
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Reads one byte of the terminal, waiting at most `waitMs` for it. The read
// comes only after a poll found input: another program that reads the same
// terminal (a pager) may have set VMIN 1 on it, and a read with nothing to
// take would then wait for the next key.
bool ReadTerminalByte(int waitMs, char& byte) {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  if (poll(&ready, 1, 0) == 0 && waitMs > 0) {
    // A wait, however short: what the console holds goes out first.
    ConsoleFlush();
    // A signal (the one of arriving keys among them) cuts the wait short
    // and poll is never restarted: wait on for the rest of the time, or
    // the rest of a sequence that was arriving would be taken for keys.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int leftMs = waitMs; poll(&ready, 1, leftMs) < 0 && errno == EINTR;) {
      const long spentMs = MillisecondsSince(start);
      leftMs = spentMs >= waitMs ? 0 : waitMs - static_cast<int>(spentMs);
    }
  }
  if ((ready.revents & POLLIN) == 0) return false;
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    return count == 1;
  }
}

// Takes one keystroke from the terminal, byte by byte, and no byte more
// than DecodeKey needs to see where it ends, so that keys typed ahead stay
// in the terminal's input for the next poll or for whatever reads it after
// the program.
Bytes PollTerminal() {
  if (keyboard.carried.empty()) {
    const bool told = KeyArrivalTake();
    if (!told && --keyboard.pollsUntilLook > 0) return Bytes();
    keyboard.pollsUntilLook = kPollsBetweenLooks;
  }
  if (!TerminalModeEnsure()) return Bytes();
  Bytes input;
  input.swap(keyboard.carried);
  char byte = 0;
  if (input.empty()) {
    if (!ReadTerminalByte(0, byte)) return Bytes();
    input.push_back(byte);
  }
  for (;;) {
    DecodedKey key = DecodeKey(input, MoreInput::MayFollow);
    if (key.length == 0) {
      // The bytes of one escape sequence arrive together; a short look for
      // more tells a lone Escape from the start of a key.
      if (ReadTerminalByte(kSequenceWaitMs, byte)) {
        input.push_back(byte);
        continue;
      }
      key = DecodeKey(input, MoreInput::None);
    }
    keyboard.carried = input.substr(key.length);
    // More keys may be queued behind this one; the next poll reads on until
    // a read finds nothing.
    KeyArrivalNote();
    return key.text;
  }
}

// One byte of redirected input without waiting: 1 (the byte), 0 (the end)
// or -1 with errno EAGAIN when the read would wait.
ssize_t ReadByteWithoutWaiting(char& byte) {
  if (!keyboard.noWaitReadRefused) {
    iovec one{&byte, 1};
    const ssize_t count = preadv2(STDIN_FILENO, &one, 1, -1, RWF_NOWAIT);
    if (count >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) return count;
    keyboard.noWaitReadRefused = true;
  }
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  const int status = poll(&ready, 1, 0);
  if (status < 0) return -1;
  if (status == 0) {
    errno = EAGAIN;
    return -1;
  }
  return read(STDIN_FILENO, &byte, 1);
}

Bytes PollRedirected() {
  char byte = 0;
  for (;;) {
    ssize_t count = -1;
    if (keyboard.inputMayWait && ConsoleHoldsOutput()) {
      // What the console holds goes out before a read that waits, and only
      // then, so that output goes out in whole pieces while input keeps up.
      count = ReadByteWithoutWaiting(byte);
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        ConsoleFlush();
        count = read(STDIN_FILENO, &byte, 1);
      }
    } else {
      count = read(STDIN_FILENO, &byte, 1);
    }
    if (count == 1) return Bytes(1, byte);
    if (count < 0 && errno == EINTR) continue;
    // A non-blocking descriptor with nothing in it yet is not the end.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Bytes();
    EndAtEndOfInput();
  }
}

Bytes PollScript() {
  if (keyboard.scriptNext >= keyboard.script.size()) EndAtEndOfInput();
  return Bytes(1, keyboard.script[keyboard.scriptNext++]);
}

void Pause(long milliseconds) {
  timespec remaining{0, milliseconds * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
}

}  // namespace

void KeyboardStart() {
  keyboard = KeyboardState{};
  keyboard.terminal = isatty(STDIN_FILENO) == 1;
  struct stat input {};
  keyboard.inputMayWait = !keyboard.terminal && fstat(STDIN_FILENO, &input) == 0 && !S_ISREG(input.st_mode) &&
                          !S_ISBLK(input.st_mode);
  EndingSignalsStart();
  if (keyboard.terminal) {
    KeyArrivalStart();
    TerminalModeStart();
  }
}

void KeyboardRestore() { TerminalModeRestore(); }

Bytes PollKey() {
  // The key's text is a new text: a store that is out of room fails here.
  if (FaultPlanted(FaultPoint::KeyPoll)) RaiseError(kErrOutOfStringSpace);
  if (keyboard.keyKept) {
    keyboard.keyKept = false;
    return std::move(keyboard.kept);
  }
  if (keyboard.scripted) return PollScript();
  if (keyboard.terminal) return PollTerminal();
  return PollRedirected();
}

bool EscapeWaiting() {
  constexpr char kEscape = 27;
  if (keyboard.scripted) {
    return keyboard.scriptNext < keyboard.script.size() && keyboard.script[keyboard.scriptNext] == kEscape;
  }
  if (!keyboard.keyKept) {
    if (keyboard.terminal) {
      keyboard.kept = PollTerminal();
    } else {
      char byte = 0;
      keyboard.kept = ReadByteWithoutWaiting(byte) == 1 ? Bytes(1, byte) : Bytes();
    }
    keyboard.keyKept = !keyboard.kept.empty();
  }
  return keyboard.keyKept && keyboard.kept == Bytes(1, kEscape);
}

void WaitForKey() {
  ConsoleFlush();
  if (keyboard.scripted || !keyboard.terminal) return;
  Pause(kPromptPauseMs);
  // A background job gets no key press: the keyboard belongs to another job.
  if (!TerminalModeEnsure()) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  keyboard.carried.clear();
  keyboard.kept.clear();
  keyboard.keyKept = false;
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {}
  if ((ready.revents & POLLIN) == 0) return;
  // The key's bytes (one, or a whole escape sequence) go with it.
  char chunk[256];
  while (read(STDIN_FILENO, chunk, sizeof chunk) < 0 && errno == EINTR) {}
}

bool StandardInputIsConsole() { return keyboard.terminal && !keyboard.scripted; }

void KeyboardScript(const Bytes& input) {
  keyboard.scripted = true;
  keyboard.script = input;
  keyboard.scriptNext = 0;
  keyboard.carried.clear();
  keyboard.inputEnded = false;
}

bool InputEndedTheProgram() { return keyboard.inputEnded; }
