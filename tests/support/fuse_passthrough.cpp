/*
 * Mounts a FUSE pass-through by running a Python server as a child process and waiting until the
 * mount shows. CanMountPassThrough checks the needed tools first and may install them. The
 * constructor forks the server and watches for the mount point's device number to change, for the
 * server's end or for a time limit; the destructor unmounts, then waits for the server and reaps
 * it.
 */
#include "tests/support/fuse_passthrough.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/child_end.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool HasFusepy() { return std::system("/usr/bin/python3 -c 'import fusepy' >/dev/null 2>&1") == 0; }

bool HasFusermount() {
  return std::system("command -v fusermount3 >/dev/null 2>&1 || command -v fusermount >/dev/null 2>&1") == 0;
}

bool Ready() { return access(kPython, X_OK) == 0 && HasFusepy() && HasFusermount(); }

std::uint64_t DeviceOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_dev) : 0;
}

}  // namespace

bool CanMountPassThrough(std::string& why) {
  // Tested before the packages, since installing them is of no use without access to the device.
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why = "no usable /dev/fuse here (FUSE pass-through tests skipped)";
    return false;
  }
  if (Ready()) return true;
  if (geteuid() != 0) {
    why = "fuse3 and python3-fusepy are not installed and the tests do not run as root to install them";
    return false;
  }
  // Tries the package lists already present first; only when that fails does it refresh them and
  // try again.
  const char* install =
      "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq fuse3 python3-fusepy >/dev/null 2>&1 || "
      "(apt-get update -qq >/dev/null 2>&1 && "
      "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq fuse3 python3-fusepy >/dev/null 2>&1)";
  // Ready is asked again because a successful install does not by itself prove that python3 can
  // import the module.
  if (std::system(install) != 0 || !Ready()) {
    why = "fuse3 and python3-fusepy could not be installed with apt-get";
    return false;
  }
  return true;
}

ScopedPassThrough::ScopedPassThrough(const std::string& source, const std::string& mountpoint,
                                     PassThroughLinks links, const std::string& holdOpen)
    : mountpoint_(mountpoint) {
  // Must be read before the fork: once the server has mounted, the path already shows the new
  // device number and no change would be seen.
  const std::uint64_t before = DeviceOf(mountpoint);
  const std::string script = std::string(PRUVO_SOURCE_DIR) + "/tests/support/passthrough_fs.py";
  server_ = fork();
  if (server_ == 0) {
    const char* option = links == PassThroughLinks::Refused                   ? "--no-links"
                         : links == PassThroughLinks::KeptWithoutInodeNumbers ? "--no-inode-numbers"
                                                                              : "";
    const std::string hold = holdOpen.empty() ? std::string() : "--hold-open=" + holdOpen;
    execl(kPython, kPython, script.c_str(), source.c_str(), mountpoint.c_str(), option, hold.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it inherited from the test process.
    _exit(127);
  }
  if (server_ < 0) {
    error_ = "fork failed";
    return;
  }
  // Woken by a change of the mount table (POLLPRI on mountinfo) or by the
  // end of the server, whichever comes first.
  const int mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  const int serverEnd = ChildEndDescriptor(server_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (DeviceOf(mountpoint) != before) {
      mounted_ = true;
      break;
    }
    if (waitpid(server_, nullptr, WNOHANG) == server_) {
      // The server has been reaped here, so its process number may be reused; -1 keeps the
      // destructor from signalling or waiting for it.
      server_ = -1;
      error_ = "the pass-through server ended without mounting";
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) {
      error_ = "the pass-through did not mount within 20 seconds";
      // The server may still be running; server_ keeps its number, so the destructor ends it.
      break;
    }
    // poll ignores entries whose descriptor is negative, so a failed open needs no separate case.
    pollfd events[2] = {{mounts, POLLPRI, 0}, {serverEnd, POLLIN, 0}};
    // Without either descriptor, look again every 10 ms.
    const bool canWait = mounts >= 0 && serverEnd >= 0;
    // The result is not needed: whatever woke it, the loop examines the mount, the server and the
    // time left again.
    poll(events, 2, canWait ? static_cast<int>(left) : 10);
  }
  if (mounts >= 0) close(mounts);
  if (serverEnd >= 0) close(serverEnd);
}

ScopedPassThrough::~ScopedPassThrough() {
  if (mounted_) {
    const std::string unmount =
        "fusermount3 -u '" + mountpoint_ + "' 2>/dev/null || fusermount -u '" + mountpoint_ + "' 2>/dev/null";
    // When neither helper succeeds, a lazy detach takes the mount out of the tree even while
    // something still uses it.
    if (std::system(unmount.c_str()) != 0) umount2(mountpoint_.c_str(), MNT_DETACH);
  }
  if (server_ > 0) {
    // Unmounting comes first because it lets the server finish by itself; it is killed only if it
    // has not ended within 5 seconds.
    if (!WaitForChildEnd(server_, 5000)) kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
  }
}
