#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/console.h"
#include "platform/fault_seam.h"
#include "platform/key_sequences.h"
#include "platform/process.h"
#include "platform/run_time_error.h"
#include "platform/terminal_mode.h"

namespace {

// The bytes of one escape sequence arrive together; when ESC is the last byte
// read, this short look for more tells a lone Escape from the start of a key.
constexpr int kSequenceWaitMs = 5;

// The fatal report's pause before it discards typed-ahead keys.
constexpr long kPromptPauseMs = 50;

struct KeyboardState {
  bool terminal = false;
  bool scripted = false;
  Bytes script;
  std::size_t scriptNext = 0;
  Bytes pending;  // bytes read from the terminal, not yet given out as keys
};

KeyboardState keyboard;

// Reads whatever the terminal holds, waiting at most `waitMs` for the first
// byte. The terminal is in VMIN 0 / VTIME 0 mode, so read never blocks.
void ReadAvailable(int waitMs) {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0 || (ready.revents & POLLIN) == 0) return;
  char chunk[256];
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    keyboard.pending.append(chunk, static_cast<std::size_t>(count));
    if (static_cast<std::size_t>(count) < sizeof chunk) return;
  }
}

Bytes PollTerminal() {
  if (!TerminalModeEnsure()) return Bytes();
  ReadAvailable(0);
  if (keyboard.pending.empty()) return Bytes();
  DecodedKey key = DecodeKey(keyboard.pending, MoreInput::MayFollow);
  if (key.length == 0) {
    ReadAvailable(kSequenceWaitMs);
    key = DecodeKey(keyboard.pending, MoreInput::None);
  }
  keyboard.pending.erase(0, key.length);
  return key.text;
}

Bytes PollRedirected() {
  char byte = 0;
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) return Bytes(1, byte);
    if (count < 0 && errno == EINTR) continue;
    // A non-blocking descriptor with nothing in it yet is not the end.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Bytes();
    EndProgramAtEndOfInput();
  }
}

Bytes PollScript() {
  if (keyboard.scriptNext >= keyboard.script.size()) EndProgramAtEndOfInput();
  return Bytes(1, keyboard.script[keyboard.scriptNext++]);
}

void Pause(long milliseconds) {
  timespec remaining{0, milliseconds * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace

void KeyboardStart() {
  keyboard = KeyboardState{};
  keyboard.terminal = isatty(STDIN_FILENO) == 1;
  if (keyboard.terminal) TerminalModeStart();
}

void KeyboardRestore() { TerminalModeRestore(); }

Bytes PollKey() {
  // The key's text is a new text: a store that is out of room fails here.
  if (FaultPlanted(FaultPoint::KeyPoll)) RaiseError(kErrOutOfStringSpace);
  if (keyboard.scripted) return PollScript();
  if (keyboard.terminal) return PollTerminal();
  return PollRedirected();
}

void WaitForKey() {
  ConsoleFlush();
  if (keyboard.scripted || !keyboard.terminal) return;
  Pause(kPromptPauseMs);
  // A background job gets no key press: the keyboard belongs to another job.
  if (!TerminalModeEnsure()) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  keyboard.pending.clear();
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
  // The key's bytes (one, or a whole escape sequence) go with it.
  ReadAvailable(0);
  keyboard.pending.clear();
}

bool StandardInputIsConsole() { return keyboard.terminal && !keyboard.scripted; }

void KeyboardScript(const Bytes& input) {
  keyboard.scripted = true;
  keyboard.script = input;
  keyboard.scriptNext = 0;
  keyboard.pending.clear();
}
