/*
 * Holds the host's system calls in two tables with the same start values: a constant one that
 * keeps the real calls, and a changeable one whose entries can be replaced and later restored from
 * the first.
 */
#include "platform/host/host_calls.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The library's openat is variadic, so this wrapper gives it a fixed parameter list.
int OpenAt(int directoryFd, const char* name, int flags, mode_t mode) {
  return openat(directoryFd, name, flags, mode);
}

int RenameAt2(int fromDirectoryFd, const char* fromName, int toDirectoryFd, const char* toName,
              unsigned int flags) {
  // Called by number, which needs no renameat2 wrapper in the C library; failure is still -1 with
  // errno set.
  return static_cast<int>(syscall(SYS_renameat2, fromDirectoryFd, fromName, toDirectoryFd, toName, flags));
}

constexpr HostCalls kHostOwn{
    .openat = &OpenAt,
    .close = &close,
    .read = &read,
    .write = &write,
    .writev = &writev,
    .pread = &pread,
    .preadv2 = &preadv2,
    .pwrite = &pwrite,
    .renameat2 = &RenameAt2,
    .readdir = &readdir,
    .isatty = &isatty,
};

}  // namespace

// Both are constant-initialised: no call made before main can find the
// table empty.
constinit const HostCalls HostOwnCalls = kHostOwn;
constinit HostCalls HostCallTable = kHostOwn;
