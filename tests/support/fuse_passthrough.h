// A FUSE pass-through of a directory, mounted for a test: a file system
// that refuses rename flags (as FUSE drivers without them and network file
// systems do), with or without hard links. Served by
// tests/support/passthrough_fs.py on fusepy (libfuse 2).
#pragma once

#include <sys/types.h>

#include <string>

enum class PassThroughLinks {
  Kept,
  Refused,
  KeptWithoutInodeNumbers,  // every name of a file shows a number of its own
};

// Whether a pass-through can be mounted here: /dev/fuse, fusermount and
// python3 with fusepy. The packages fuse3 and python3-fusepy are installed
// from Debian's archive when missing and the tests run as root. `why` says
// what is missing otherwise.
bool CanMountPassThrough(std::string& why);

// Mounts `source` on the existing, empty `mountpoint` for the life of the
// object; mounted() is false (with `error`) when that fails. With
// `holdOpen` ("NAME:GATE"), an open of a file named NAME makes the file
// GATE.held, then waits until the FIFO GATE has been opened for writing and
// closed.
class ScopedPassThrough {
 public:
  ScopedPassThrough(const std::string& source, const std::string& mountpoint, PassThroughLinks links,
                    const std::string& holdOpen = "");
  ~ScopedPassThrough();
  ScopedPassThrough(const ScopedPassThrough&) = delete;
  ScopedPassThrough& operator=(const ScopedPassThrough&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string mountpoint_;
  pid_t server_ = -1;
  bool mounted_ = false;
  std::string error_;
};
