/*
 * Sets up the conditions under which the fault tests run the binary: small or read-only file
 * systems, full directories and files, a user without root's rights, and a pseudo-terminal on
 * which the run is interrupted. The scoped mounts record a failure as text instead of raising it,
 * and unmount only what they mounted. The terminal run reads until enough lines have come,
 * interrupts, then drains the output until the child has ended or its time is up.
 */
#include "tests/support/fault_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr char kSetpriv[] = "/usr/bin/setpriv";

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers lead into the strings of the command, which must outlive the vector and stay
  // unchanged.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Expects a non-blocking descriptor; on a blocking one the loop would wait for more output instead
// of returning.
void ReadAvailable(int fd, std::string& output) {
  char chunk[4096];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count > 0) {
      output.append(chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return;  // EAGAIN: nothing more now; EIO: the slave side is gone
  }
}

}  // namespace

ScopedTmpfs::ScopedTmpfs(const std::string& directory, std::size_t sizeBytes) : directory_(directory) {
  const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
  if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    error_ = ErrnoText("mount -t tmpfs");
  }
}

ScopedTmpfs::~ScopedTmpfs() {
  // MNT_DETACH takes the mount out of the tree at once, even when something in it is still open.
  if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::MakeReadOnly() {
  if (!mounted_) return false;
  // A remount sets the flags anew, so nosuid and nodev are given again or they would be lost.
  if (mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) !=
      0) {
    error_ = ErrnoText("mount -o remount,ro");
    return false;
  }
  return true;
}

ScopedExt4::ScopedExt4(const std::string& image, const std::string& directory, std::size_t sizeBytes)
    : directory_(directory) {
  if (access("/usr/sbin/mkfs.ext4", X_OK) != 0 && access("/sbin/mkfs.ext4", X_OK) != 0) {
    error_ = "mkfs.ext4 is not installed";
    return;
  }
  const std::string quietly = " >/dev/null 2>&1";
  const std::string make = "truncate -s " + std::to_string(sizeBytes) + " '" + image +
                           "' && PATH=$PATH:/usr/sbin:/sbin mkfs.ext4 -q -F -b 1024 -m 0 -N 64 "
                           "-O ^has_journal,^dir_index '" +
                           image + "'" + quietly;
  if (std::system(make.c_str()) != 0) {
    error_ = "cannot make an ext4 image";
    return;
  }
  const std::string attach = "mount -o loop '" + image + "' '" + directory + "'" + quietly;
  if (std::system(attach.c_str()) != 0) {
    error_ = "cannot mount an ext4 image through a loop device";
    return;
  }
  mounted_ = true;
}

ScopedExt4::~ScopedExt4() {
  // The loop device is freed with the last user of the mount (autoclear).
  if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
}

int FillDirectory(const std::string& directory, const std::string& file) {
  int links = 0;
  // Long names use up the space quickly, and shorter ones then fill the gaps that are left. Hard
  // links need no inode of their own. For length 5, serial 12 becomes "LLL12"; for length 1 it
  // stays "12".
  for (const std::size_t length : {200, 100, 50, 20, 10, 5, 1}) {
    for (int serial = 0;; ++serial) {
      std::string name = std::to_string(serial);
      name = std::string(length > name.size() ? length - name.size() : 0, 'L') + name;
      if (link(file.c_str(), (directory + "/" + name).c_str()) != 0) break;
      ++links;
    }
  }
  return links;
}

std::size_t FillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  std::size_t total = 0;
  const std::string block(4096, 'F');
  // Whole blocks first, then single bytes into the last page.
  for (std::size_t piece : {block.size(), std::size_t{1}}) {
    for (;;) {
      const ssize_t written = write(fd, block.data(), piece);
      // A write that fits only in part counts with what it wrote; the next one fails and ends this
      // piece size.
      if (written <= 0) break;
      total += static_cast<std::size_t>(written);
    }
  }
  close(fd);
  return total;
}

bool CanRunUnprivileged(std::string& why) {
  if (geteuid() != 0) return true;
  if (access(kSetpriv, X_OK) != 0) {
    why = "running as root and setpriv is not installed";
    return false;
  }
  return true;
}

BinaryRun RunPruvoBinaryUnprivileged(const BinaryOptions& options) {
  BinaryOptions unprivileged = options;
  if (geteuid() == 0) {
    // Root bypasses file permission checks, so the binary is started through setpriv under another
    // user. The supplementary groups are cleared because changing the two ids would leave them in
    // place.
    unprivileged.launcher = {kSetpriv, "--reuid=" + std::to_string(kNobodyUid),
                             "--regid=" + std::to_string(kNobodyGid), "--clear-groups", "--"};
  }
  return RunPruvoBinary(unprivileged);
}

void GiveToUnprivilegedUser(const std::string& path) {
  if (geteuid() != 0) return;
  lchown(path.c_str(), kNobodyUid, kNobodyGid);
  std::error_code ignored;
  // The iterator does not visit the path itself, which is why that is changed first. An error
  // turns the iterator into the end and stops the walk quietly.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    lchown(it->path().c_str(), kNobodyUid, kNobodyGid);
  }
}

PtyRun RunPruvoOnPtyAndSignal(const BinaryOptions& options, int signalNumber, SignalWay way, int linesFirst) {
  PtyRun run;
  Pty pty = OpenPty();
  if (pty.master < 0) return run;
  // Taken before the child exists, so that it shows the settings the program found.
  tcgetattr(pty.slave, &run.before);
  std::vector<std::string> command = {PRUVO_BINARY};
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = ArgumentVector(command);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    // Only a session leader without a terminal can take this one as its controlling terminal,
    // hence setsid first. Without it the interrupt character would not reach the child as a
    // signal.
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(98);
    dup2(pty.slave, STDIN_FILENO);
    dup2(pty.slave, STDOUT_FILENO);
    close(pty.master);
    close(pty.slave);
    PrepareBinaryChild(options);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  const auto timeLeftMs = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
               .count()));
  };
  int status = 0;
  bool ended = false;
  const auto checkEnded = [&] {
    // Once the child is reaped its pid may be given to another process, so waitpid is not called
    // again after that.
    if (!ended && waitpid(child, &status, WNOHANG) == child) ended = true;
    return ended;
  };

  // Read until the scan is under way.
  while (!checkEnded() && timeLeftMs() > 0 &&
         std::count(run.output.begin(), run.output.end(), '\n') < linesFirst) {
    pollfd ready{pty.master, POLLIN, 0};
    // The wait is cut to 100 ms so that the child's end and the deadline are noticed even when no
    // output comes.
    poll(&ready, 1, std::min(timeLeftMs(), 100));
    ReadAvailable(pty.master, run.output);
  }
  // Stop reading and interrupt: with its output blocked, the program can
  // only be in the middle of the scan.
  if (!checkEnded() && timeLeftMs() > 0) {
    if (way == SignalWay::Keystroke) {
      // The terminal itself turns this character into SIGINT for the foreground group, so
      // signalNumber plays no part here.
      const char interrupt = static_cast<char>(run.before.c_cc[VINTR]);
      run.signalSent = write(pty.master, &interrupt, 1) == 1;
    } else {
      run.signalSent = kill(child, signalNumber) == 0;
    }
  }
  // Drain until the program has ended, so that nothing it writes blocks.
  while (!checkEnded()) {
    if (timeLeftMs() == 0) {
      run.timedOut = true;
      // SIGKILL cannot be caught or ignored, so the waitpid without WNOHANG that follows comes
      // back.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ended = true;
      break;
    }
    pollfd ready{pty.master, POLLIN, 0};
    poll(&ready, 1, 20);
    ReadAvailable(pty.master, run.output);
  }
  // Fetches what the child wrote between the last read and its end.
  ReadAvailable(pty.master, run.output);
  run.end = ChildEndOf(status);
  // The slave descriptor kept open here keeps the terminal in being after the child's end, so the
  // settings it left can still be read.
  tcgetattr(pty.slave, &run.after);
  ClosePty(pty);
  return run;
}

bool SameTerminalSettings(const termios& one, const termios& other) {
  // Compares field by field, since the structure may hold padding bytes that differ between equal
  // settings.
  return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag && one.c_cflag == other.c_cflag &&
         one.c_lflag == other.c_lflag && std::equal(std::begin(one.c_cc), std::end(one.c_cc), other.c_cc) &&
         cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}
