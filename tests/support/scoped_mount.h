// A file system mounted for a test (tmpfs, overlay), unmounted with it.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <string>

struct ScopedMount {
  std::string target;
  bool mounted = false;
  int error = 0;  // why the mount failed

  // Mounts a file system of `type` on the existing folder `where`.
  ScopedMount(const std::string& type, const std::string& where, const std::string& options)
      : target(where), mounted(mount(type.c_str(), where.c_str(), type.c_str(), 0, options.c_str()) == 0) {
    if (!mounted) error = errno;
  }
  ~ScopedMount() {
    if (mounted) umount2(target.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
};
