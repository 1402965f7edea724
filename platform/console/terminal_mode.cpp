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
volatile sig_atomic_t originalNoted = 0;
volatile sig_atomic_t modeSwitched = 0;
bool handlersInstalled = false;

// A terminal that is not our controlling terminal has no foreground job
// (tcgetpgrp fails): nobody else can own it, so it counts as ours.
bool InForeground() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

// Async-signal-safe: tcgetpgrp, getpgrp, tcsetattr and fcntl only.
void SwitchMode() {
  if (originalNoted == 0 || modeSwitched != 0 || !InForeground()) return;
  termios mode = originalMode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) {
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
// meanwhile: switch it again.
void OnContinueSignal(int) {
  const int savedErrno = errno;
  modeSwitched = 0;
  SwitchMode();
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
  originalNoted = 1;
  if (!handlersInstalled) {
    InstallHandlers();
    handlersInstalled = true;
  }
  SwitchMode();
}

bool TerminalModeEnsure() {
  if (!InForeground()) return false;
  SwitchMode();
  return true;
}

void TerminalModeRestore() {
  KeyArrivalDisarm();
  if (modeSwitched == 0) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
  modeSwitched = 0;
}
