#include "platform/console/key_arrival.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kArrivalSignal = SIGURG;

// Read and written by signal handlers: single sig_atomic_t stores, and the
// noted file state is written before `armed` says it is there.
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t arrived = 0;
int originalFlags = 0;
f_owner_ex originalOwner{};
int originalSignal = 0;
bool handlerInstalled = false;
// The thread that polls: the signal goes to it alone, so that no other
// thread's system calls are cut short by it.
pid_t pollingThread = 0;

void OnArrival(int, siginfo_t* info, void*) {
  // A terminal also signals room for output on the same list of files
  // (POLL_OUT, while a write waits for its reader): that is no key.
  if (info != nullptr && info->si_code == POLL_OUT) return;
  arrived = 1;
}

}  // namespace

void KeyArrivalStart() {
  if (handlerInstalled) return;
  handlerInstalled = true;
  pollingThread = gettid();
  struct sigaction action {};
  action.sa_sigaction = OnArrival;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(kArrivalSignal, &action, nullptr);
}

bool KeyArrivalArm() {
  if (armed != 0) return true;
  if (!handlerInstalled) return false;
  const int savedErrno = errno;
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  f_owner_ex owner{};
  const int signalNumber = fcntl(STDIN_FILENO, F_GETSIG);
  bool done = flags >= 0 && signalNumber >= 0 && fcntl(STDIN_FILENO, F_GETOWN_EX, &owner) == 0;
  if (done) {
    originalFlags = flags;
    originalOwner = owner;
    originalSignal = signalNumber;
    // The signal first, then O_ASYNC, then the owner: see the header.
    const f_owner_ex self{F_OWNER_TID, pollingThread};
    done = fcntl(STDIN_FILENO, F_SETSIG, kArrivalSignal) == 0 &&
           fcntl(STDIN_FILENO, F_SETFL, flags | O_ASYNC) == 0 && fcntl(STDIN_FILENO, F_SETOWN_EX, &self) == 0;
    armed = 1;
    if (!done) KeyArrivalDisarm();
  }
  // Input that came before the signal was armed was never signalled.
  arrived = 1;
  errno = savedErrno;
  return done;
}

void KeyArrivalDisarm() {
  if (armed == 0) return;
  const int savedErrno = errno;
  // Only O_ASYNC is ours: another process may have changed the other flags
  // of the shared open file meanwhile.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, (flags & ~O_ASYNC) | (originalFlags & O_ASYNC));
  fcntl(STDIN_FILENO, F_SETOWN_EX, &originalOwner);
  fcntl(STDIN_FILENO, F_SETSIG, originalSignal);
  armed = 0;
  errno = savedErrno;
}

bool KeyArrivalTake() {
  if (armed == 0) return true;
  if (arrived == 0) return false;
  arrived = 0;
  return true;
}

void KeyArrivalNote() { arrived = 1; }
