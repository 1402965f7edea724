// Hostile surroundings for end-to-end fault tests: small file systems that
// fill up or turn read-only, runs as an unprivileged user, and runs on a
// pseudo-terminal that a signal interrupts in the middle of the scan.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run_binary.h"

// A tmpfs of `sizeBytes` mounted on an existing directory for the life of the
// object (the test runs as root with the right to mount; otherwise mounted()
// is false and `error` says why). Detached when it goes.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& directory, std::size_t sizeBytes);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Remounts it read-only; false (with `error`) when that is refused.
  bool MakeReadOnly();

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string error_;
};

// An ext4 file system of `sizeBytes` with 1 KiB blocks, no reserved blocks,
// no journal and plain (unindexed) directories, made in the image file
// `image` and mounted on the existing `directory` through a loop device for
// the life of the object. Where a move needs room (a new directory block),
// such a disk can refuse it, which a tmpfs never does. mounted() is false
// (with `error`) when mkfs.ext4 or the loop mount is not available.
class ScopedExt4 {
 public:
  ScopedExt4(const std::string& image, const std::string& directory, std::size_t sizeBytes);
  ~ScopedExt4();
  ScopedExt4(const ScopedExt4&) = delete;
  ScopedExt4& operator=(const ScopedExt4&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string error_;
};

// Writes the file `path` until the file system has no room left; gives the
// number of bytes it took (the file stays, as part of what the disk holds).
std::size_t FillUp(const std::string& path);

// Fills the directory `directory` with hard links to the file `file` (names
// of 200 characters down to 1) until it has no room for one more entry of
// any length and the disk none for a new directory block. Gives how many
// links it made.
int FillDirectory(const std::string& directory, const std::string& file);

// The uid and gid of the unprivileged user "nobody".
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Whether the binary can run without privileges here: already as a user
// other than root, or as root through setpriv (as the user nobody, with no
// supplementary groups). `why` says what is missing otherwise.
bool CanRunUnprivileged(std::string& why);

// Runs the binary as RunPruvoBinary does, but without privileges: as nobody
// when the tests run as root, else as the user running them.
BinaryRun RunPruvoBinaryUnprivileged(const BinaryOptions& options);

// Makes `path` and everything under it (links themselves, not their
// targets) the unprivileged user's: nobody's when the tests run as root;
// otherwise it is the user's already.
void GiveToUnprivilegedUser(const std::string& path);

// How a signal reaches the program on the terminal.
enum class SignalWay {
  Keystroke,  // the terminal's interrupt character (Ctrl-C) typed on it
  Kill,       // kill(2) from another process
};

struct PtyRun {
  ChildEnd end;
  bool timedOut = false;
  bool signalSent = false;  // false when the run ended before the signal
  std::string output;       // what the terminal showed
  termios before{};         // the slave's settings before the run
  termios after{};          // and after it
};

// Runs the binary with a fresh pty's slave as standard input and output
// (its controlling terminal), reads until `linesFirst` line ends have come,
// then stops reading, so that the scan goes on only until the terminal's
// buffer is full, and sends `signalNumber` the given way: the program is then
// in the middle of a scan whose output is larger than that buffer. Then
// drains the terminal until the program has ended (killed after
// `timeoutSeconds`).
PtyRun RunPruvoOnPtyAndSignal(const BinaryOptions& options, int signalNumber, SignalWay way, int linesFirst);

// True when the two settings agree in every flag, control character and
// speed.
bool SameTerminalSettings(const termios& one, const termios& other);
