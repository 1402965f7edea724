/*
 * Gives tests child processes on pseudo-terminals and the means to talk to them. A test opens a
 * pty, forks a child on its slave, exchanges messages or terminal bytes with it, and collects its
 * end through WaitChild. Reads that meet EIO on a master treat it as the end, since that is how
 * Linux reports a slave with no open descriptor left.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "tests/support/child_end.h"

namespace {

constexpr int kReplyLimitMs = 5000;
// A child still running after this long is killed (and so fails its test).
constexpr int kChildLimitMs = 10000;

// The limit applies to each wait for more bytes, not to the whole read. A stream that ends midway
// gives false, with `data` partly filled.
bool ReadExactly(int fd, char* data, std::size_t size) {
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int status = poll(&ready, 1, kReplyLimitMs);
    if (status < 0 && errno == EINTR) continue;
    if (status <= 0) return false;
    const ssize_t count = read(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// Gives up silently on an error; the reader at the other end notices the missing bytes.
void WriteExactly(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

}  // namespace

Pty OpenPty() {
  Pty pty;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&pty.master, &pty.slave, nullptr, nullptr, &size) != 0) return Pty{};
  return pty;
}

void ClosePty(Pty& pty) {
  if (pty.master >= 0) close(pty.master);
  if (pty.slave >= 0) close(pty.slave);
  // Back to -1, so that a second call closes nothing, least of all a descriptor number since
  // reused.
  pty = Pty{};
}

pid_t ForkChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 99;
  // An exception must not unwind into the child's copy of the test runner; `code` then keeps its
  // 99.
  try {
    code = body();
  } catch (...) {}
  _exit(code);
}

pid_t ForkChildOnPty(const Pty& pty, ChildStream stream, const std::function<int()>& body) {
  return ForkChild([&]() {
    // Only a session leader without a controlling terminal can take one, so this comes before
    // TIOCSCTTY.
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) return 98;
    dup2(pty.slave, stream == ChildStream::Input ? STDIN_FILENO : STDOUT_FILENO);
    // With its own copy of the master open, the child would see no hang-up when the parent closes
    // its one.
    close(pty.master);
    close(pty.slave);
    return body();
  });
}

pid_t ForkOnNewPty(int& master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  return forkpty(&master, nullptr, nullptr, &size);
}

ChildEnd WaitChild(pid_t pid) {
  if (!WaitForChildEnd(pid, kChildLimitMs)) kill(pid, SIGKILL);
  int status = 0;
  pid_t ended = 0;
  do {
    ended = waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  // If waitpid fails, the default ChildEnd reports neither an exit nor a signal.
  return ended == pid ? ChildEndOf(status) : ChildEnd{};
}

ChildEnd ChildEndOf(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

std::string ReadUntilHangup(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

bool ReadSome(int master, std::string& into, int milliseconds) {
  pollfd ready{master, POLLIN, 0};
  // Nothing within the time is no hang-up: true comes back with `into` unchanged, so true alone
  // does not mean that bytes arrived.
  if (poll(&ready, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(master, buffer, sizeof buffer);
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

namespace {

// One read of a ready `fd` into `text`; false once it is closed.
bool ReadReady(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  // An interrupted read leaves the stream open for the next poll.
  return got > 0 || (got < 0 && errno == EINTR);
}

}  // namespace

void DrainTerminalAndPipe(int master, int pipeFd, std::string& terminalText, std::string& pipeText) {
  bool terminalOpen = true;
  bool pipeOpen = pipeFd >= 0;
  while (terminalOpen || pipeOpen) {
    // poll ignores a negative descriptor and sets its revents to 0, so a closed stream is not read
    // again.
    pollfd fds[2] = {{terminalOpen ? master : -1, POLLIN, 0}, {pipeOpen ? pipeFd : -1, POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) break;
    // Any event leads to a read, as a hang-up may come without POLLIN and only the read shows the
    // end.
    if (fds[0].revents != 0) terminalOpen = ReadReady(master, terminalText);
    if (fds[1].revents != 0) pipeOpen = ReadReady(pipeFd, pipeText);
  }
}

bool WaitForQueuedInput(int slave, int count) {
  // The pty hands written bytes on to the slave asynchronously.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    int queued = 0;
    if (ioctl(slave, FIONREAD, &queued) != 0) return false;
    // The count must match exactly; if more bytes are queued, the tries run out and the result is
    // false.
    if (queued == count) return true;
    // One millisecond for each of 2000 tries, so about two seconds at least before giving up.
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool MakeSlaveRaw(const Pty& pty) {
  termios mode{};
  if (tcgetattr(pty.slave, &mode) != 0) return false;
  cfmakeraw(&mode);
  return tcsetattr(pty.slave, TCSANOW, &mode) == 0;
}

std::string TakeQueuedInput(int slave) {
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  // With both at 0, a read on an empty queue returns 0 at once, which ends the loop below.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  // TCSANOW keeps the bytes already queued; TCSAFLUSH would discard them.
  tcsetattr(slave, TCSANOW, &mode);
  std::string queued;
  char chunk[64];
  for (ssize_t count; (count = read(slave, chunk, sizeof chunk)) > 0;) {
    queued.append(chunk, static_cast<std::size_t>(count));
  }
  return queued;
}

void SendMessage(int fd, const std::string& message) {
  // The prefix is four bytes in the machine's own order, which suits two processes on one host.
  const std::uint32_t size = static_cast<std::uint32_t>(message.size());
  WriteExactly(fd, reinterpret_cast<const char*>(&size), sizeof size);
  WriteExactly(fd, message.data(), message.size());
}

bool ReceiveMessage(int fd, std::string& message) {
  std::uint32_t size = 0;
  if (!ReadExactly(fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
  message.assign(size, '\0');
  return ReadExactly(fd, message.data(), size);
}
