// The host calls of the cache warm-up (platform/dosfs/cache_warmup.h): read-only
// looks at files that the scan will reach soon, so that their inodes and
// first pages are in the page cache by then. Nothing here writes, and every
// descriptor opened is closed before the call returns.
#pragma once

#include <cstddef>

// What a look at one file found.
enum class WarmupLook {
  Cached,        // its first page was in the cache already
  Uncached,      // it was not (a warming look has read it in)
  Skipped,       // no regular file, gone, or refused: nothing read
  Unknown,       // the host cannot tell whether it was cached
  NoDescriptor,  // the process or the system has no descriptor to spare
};

// Descriptors a look holds at once.
inline constexpr std::size_t kDescriptorsPerLook = 2;

// A descriptor of its own (close-on-exec) for the open directory `fd`;
// negative when the host refuses.
int WarmupDuplicateDirectory(int fd);

void WarmupCloseDirectory(int fd);

// Whether the files of the directory `fd` may be looked at: not on FUSE,
// where a request that the file system's server holds cannot be
// interrupted, not even by the end of the process, so that a look the
// server keeps waiting would keep the program from ending.
bool WarmupMayLookIn(int fd);

// The descriptors this process may still open under its limit
// (RLIMIT_NOFILE) beside those open now.
std::size_t WarmupSpareDescriptors();

// Gives the calling thread a descriptor table of its own that holds
// `keepFd` alone: the descriptors it had from the process are closed in it
// (the process keeps them all), and what the thread opens after stays in
// it. While a second thread shares the process's table, the kernel takes
// a slower path at every call of the program's thread on a descriptor, and
// the opens and closes of all threads take one lock. False when the host
// refuses; the thread then goes on with the process's table. For the
// moment between the copy and the close, the thread holds what the process
// had open: a descriptor the process closes meanwhile lives on until then.
bool WarmupOwnDescriptors(int keepFd);

// A look at `name` in `directoryFd`: a lookup through an O_PATH descriptor,
// which reads the inode in and opens nothing; then, only when that is a
// regular file, a read-only open of that very inode (through /proc/thread-self/fd,
// so no FIFO or device put under the name meanwhile is ever opened) that
// never waits, takes no terminal and leaves the access time alone (a file
// whose access time the host will not keep is skipped); a read of its first
// byte from the page cache alone (platform/host/page_cache.h); and, when
// that byte was not cached, a read of the first page. The file is closed
// again at once.
WarmupLook LookAtFile(int directoryFd, const char* name);

// A lookup of `name` in `directoryFd` alone: it reads the inode in and
// opens nothing, follows no link and mounts nothing. Looked up so ahead of
// the looks above, a name is found in the cache by their lookup, which then
// does not take the directory's lock (that a rename in it holds).
void LookUpName(int directoryFd, const char* name);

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
