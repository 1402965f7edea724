#include "platform/console/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/console.h"
#include "platform/console/key_arrival.h"

namespace {

// Everything here is read by signal handlers: plain data, written before
// the handlers can run or as a single sig_atomic_t.
termios originalMode{};
termios switchedMode{};  // the mode as the terminal took the switch
volatile sig_atomic_t originalNoted = 0;
volatile sig_atomic_t controlling = 0;  // the session's controlling terminal
volatile sig_atomic_t modeSwitched = 0;
bool handlersInstalled = false;

// tcgetpgrp fails on a terminal that is not the caller's controlling
// terminal, so one answer covers both conditions of ownership. A terminal
// that was not the session's controlling terminal at the start never
// becomes it (the program opens no terminal), so it costs no call.
bool OwnsTerminal() {
  if (controlling == 0) return false;
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground >= 0 && foreground == getpgrp();
}

bool SameMode(const termios& one, const termios& other) {
  if (one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag || one.c_cflag != other.c_cflag ||
      one.c_lflag != other.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (one.c_cc[i] != other.c_cc[i]) return false;
  }
  return true;
}

// Async-signal-safe: tcgetpgrp, getpgrp, tcgetattr, tcsetattr and fcntl
// only.
void SwitchMode() {
  if (originalNoted == 0 || modeSwitched != 0 || !OwnsTerminal()) return;
  termios mode = originalMode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) {
    // What the terminal made of it, for the restore's comparison.
    if (tcgetattr(STDIN_FILENO, &switchedMode) != 0) switchedMode = mode;
    modeSwitched = 1;
    // Armed only once the terminal is non-canonical: a canonical one signals
    // whole lines only.
    KeyArrivalArm();
  }
}

void InstallStopHandler();

// The job is stopped with the terminal in its own mode, so the shell that
// takes over gets it as it left it.
void OnStopSignal(int) {
  const int savedErrno = errno;
  TerminalModeRestore();
  // What the console holds shows while the job is stopped.
  ConsoleWriteHeldBeforeStop();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  raise(SIGTSTP);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);  // the job stops here
  InstallStopHandler();
  errno = savedErrno;
}

// Whatever stopped the job, the shell may have set the terminal for itself
// meanwhile: switch it again. A job continued in the background was stopped
// by SIGSTOP (a stop by SIGTSTP restored everything before it stopped):
// what the stop could not put back is put back now.
void OnContinueSignal(int) {
  const int savedErrno = errno;
  if (OwnsTerminal()) {
    modeSwitched = 0;
    SwitchMode();
  } else {
    TerminalModeRestore();
  }
  // Keys typed while the job was stopped, or while another job had the
  // terminal, were signalled to nobody.
  KeyArrivalNote();
  errno = savedErrno;
}

bool Ignored(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

void InstallSimpleHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void InstallStopHandler() { InstallSimpleHandler(SIGTSTP, OnStopSignal); }

void InstallHandlers() {
  if (!Ignored(SIGTSTP)) InstallStopHandler();
  InstallSimpleHandler(SIGCONT, OnContinueSignal);
}

}  // namespace

void TerminalModeStart() {
  // Started again: note the terminal's own mode, not ours.
  TerminalModeRestore();
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  originalMode = mode;
  controlling = tcgetpgrp(STDIN_FILENO) >= 0 ? 1 : 0;
  originalNoted = 1;
  if (!handlersInstalled) {
    InstallHandlers();
    handlersInstalled = true;
  }
  SwitchMode();
}

bool TerminalModeEnsure() {
  if (!OwnsTerminal()) return false;
  SwitchMode();
  return true;
}

void TerminalModeRestore() {
  KeyArrivalDisarm();
  if (modeSwitched == 0) return;
  modeSwitched = 0;
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0 || !SameMode(now, switchedMode)) return;
  // From the background a change of mode would stop the job (SIGTTOU) unless
  // that signal is blocked.
  sigset_t stopForOutput;
  sigset_t previous;
  sigemptyset(&stopForOutput);
  sigaddset(&stopForOutput, SIGTTOU);
  sigprocmask(SIG_BLOCK, &stopForOutput, &previous);
  tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}
