#include "platform/console/ending_signals.h"

#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "platform/console/console.h"
#include "platform/console/terminal_mode.h"

namespace {

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);

// Read by the handler: written before it can run, or as one sig_atomic_t.
struct sigaction previousActions[kEndingSignalCount];
sigset_t endingSet;
volatile sig_atomic_t ending = 0;
bool installed = false;

bool IsFault(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
         signalNumber == SIGILL;
}

void ReinstatePrevious(int signalNumber) {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (kEndingSignals[i] == signalNumber) sigaction(signalNumber, &previousActions[i], nullptr);
  }
}

// Runs with every ending signal blocked until `ending` is set.
void OnEndingSignal(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  // A fault that the processor raised (si_code above 0) comes again when the
  // handler returns and the instruction runs once more, reaching the previous
  // action with its true details. Anything else, a fault sent by kill
  // included, must be sent again.
  const bool faultComesAgain = IsFault(signalNumber) && info != nullptr && info->si_code > 0;
  // A fault cannot wait: its instruction would run again at once.
  if (ending == 0 && !faultComesAgain && ConsoleDeferEnding(signalNumber)) {
    errno = savedErrno;
    return;
  }
  const bool first = ending == 0;
  ending = 1;
  ReinstatePrevious(signalNumber);
  TerminalModeRestore();
  if (first) {
    // The write below may wait for a reader: from here on a second signal,
    // of any kind, ends the process at once.
    sigprocmask(SIG_UNBLOCK, &endingSet, nullptr);
    ConsoleWriteHeld();
  }
  errno = savedErrno;
  if (!faultComesAgain) raise(signalNumber);
}

bool Ignored(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void EndingSignalsStart() {
  if (installed) return;
  installed = true;
  sigemptyset(&endingSet);
  for (const int signalNumber : kEndingSignals) sigaddset(&endingSet, signalNumber);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    const int signalNumber = kEndingSignals[i];
    if (Ignored(signalNumber)) continue;
    struct sigaction action {};
    action.sa_sigaction = OnEndingSignal;
    action.sa_flags = SA_SIGINFO;
    action.sa_mask = endingSet;
    sigaction(signalNumber, &action, &previousActions[i]);
  }
}
