// Waiting for a child process to end, as an event rather than by polling.
#pragma once

#include <sys/types.h>

// Waits until the child `pid` has ended, at most `timeoutMs` milliseconds,
// and leaves it to be reaped; gives whether it ended. Through a pidfd where
// the kernel has them (Linux 5.3 on), else by asking every millisecond.
bool WaitForChildEnd(pid_t pid, int timeoutMs);

// A descriptor that polls readable once the child `pid` has ended; -1 where
// the kernel has no pidfd.
int ChildEndDescriptor(pid_t pid);
