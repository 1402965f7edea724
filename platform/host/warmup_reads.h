// The host calls of the cache warm-up (platform/dosfs/cache_warmup.h): read-only
// looks at files that the scan will reach soon, so that their inodes and
// first pages are in the page cache by then. Nothing here writes, and every
// descriptor opened is closed before the call returns.
#pragma once

#include <cstddef>

// What a look at one file found.
enum class WarmupLook {
  Cached,    // its first page was in the cache already
  Uncached,  // it was not (a warming look has read it in)
  Skipped,   // no regular file, gone, or refused: nothing read
  Unknown,   // the host cannot tell whether it was cached
};

// Whether a look only asks or also reads the page in.
enum class WarmupLookKind { Probe, Warm };

// A descriptor of its own (close-on-exec) for the open directory `fd`;
// negative when the host refuses.
int WarmupDuplicateDirectory(int fd);

void WarmupCloseDirectory(int fd);

// A stat of `name` in `directoryFd` without following a link (which reads
// its inode in); then, for a regular file, a read-only open that never
// waits, follows no link, takes no terminal and leaves the access time
// alone where the host allows that, a read of its first byte that only
// takes what the cache holds, and, for a warming look when that byte was
// not cached, a read of the first page. The file is closed again at once.
WarmupLook LookAtFile(int directoryFd, const char* name, WarmupLookKind kind);

// The calling process's id: a child forked from a process whose warm-up
// threads run has none of them.
long WarmupProcessId();

// Blocks every signal for the calling thread, so that signals meant for the
// program reach its own thread; gives the mask that was in force, for
// RestoreSignals. The warm-up's threads inherit the blocked mask.
struct SignalMask {
  unsigned long long words[16];
};
SignalMask BlockAllSignals();
void RestoreSignals(const SignalMask& mask);
