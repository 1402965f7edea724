// The terminal on standard input shared with other programs: a pager beside
// the scan that changes the terminal's mode, a shell that keeps the terminal
// while the scan runs after setsid or in the background, and a job stopped
// by SIGSTOP and continued in the background. The scan never waits on the
// terminal, and the terminal's mode and its open file's flags end as the
// other programs left them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"
#include "tests/support/terminal_state.h"

namespace {

// More files than the keyboard's 1,024 polls between looks at a terminal
// that signalled no key.
constexpr int kPictures = 3000;

std::string PictureName(int serial) {
  char name[16];
  std::snprintf(name, sizeof name, "P%05d.GIF", serial);
  return name;
}

void MakePictures(const TempDir& drive) {
  for (int serial = 0; serial < kPictures; ++serial) {
    drive.WriteFile(PictureName(serial), GifFile("GIF89a", 640, 480, 0x03));
  }
}

BinaryOptions OptionsFor(const TempDir& drive) {
  BinaryOptions options;
  options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO", "$M"}};
  return options;
}

[[noreturn]] void ExecScan(const BinaryOptions& options) {
  PrepareBinaryChild(options);
  execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", static_cast<char*>(nullptr));
  _exit(127);
}

// Waits until `holds` does, at most 10 s; false then. For what a terminal
// signals to nobody: its mode and the flags of its open file.
template <typename Holds>
bool WaitUntil(Holds holds) {
  for (int attempt = 0; attempt < 10000; ++attempt) {
    if (holds()) return true;
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Reads what the master shows until `done` holds or 20 s pass; false then.
// The bytes read are added to `shown`.
template <typename Done>
bool ReadMasterUntil(int master, std::string& shown, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t count = read(master, chunk, sizeof chunk);
    if (count > 0) shown.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

// Reads the master while the process runs; true once it ended, with its
// status. Then a mark that the test writes to the slave comes after every
// byte the run wrote, and the reading goes on up to it.
bool ReadMasterUntilEnd(const Pty& pty, pid_t pid, std::string& shown, int& status) {
  bool ended = false;
  const bool done = ReadMasterUntil(pty.master, shown, [&] {
    ended = ended || waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  });
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string mark = "[end of the run]";
  if (write(pty.slave, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return false;
  ReadMasterUntil(pty.master, shown, [&] { return shown.find(mark) != std::string::npos; });
  return done;
}

struct PagerCase {
  const char* name;
  bool escape;  // Escape typed while the pager's mode is on the terminal
};

TEST(TerminalSharing, APagerSettingVminOneBesideTheScanNeverMakesItWait) {
  // The scan's own terminal is its standard output, and that output is
  // suspended from the start: the scan switches the terminal, then waits
  // at its first write while the stand-in for the pager changes the mode
  // (raw, VMIN 1, as a pager reading keys sets it); then the output
  // resumes.
  const PagerCase cases[] = {
      {"no key: the scan runs to its end", false},
      {"Escape: the scan stops early", true},
  };
  for (const PagerCase& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir drive;
    MakePictures(drive);
    Pty pty = OpenPty();
    ASSERT_GE(pty.master, 0);
    const OpenFileState fileBefore = OpenFileStateOf(pty.slave);
    ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
    const BinaryOptions options = OptionsFor(drive);
    const pid_t run = ForkChildOnPty(pty, ChildStream::Input, [&]() -> int {
      dup2(STDIN_FILENO, STDOUT_FILENO);
      ExecScan(options);
    });
    ASSERT_GT(run, 0);
    ASSERT_TRUE(WaitUntil([&] { return (ModeOf(pty.slave).c_lflag & (ICANON | ECHO)) == 0; }))
        << "the scan owns the terminal";
    termios pager = ModeOf(pty.slave);
    cfmakeraw(&pager);
    pager.c_cc[VMIN] = 1;
    pager.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &pager), 0);
    const termios pagerMode = ModeOf(pty.slave);
    if (row.escape) {
      ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
      ASSERT_TRUE(WaitForQueuedInput(pty.slave, 1));
    }
    ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
    std::string shown;
    int status = 0;
    ASSERT_TRUE(ReadMasterUntilEnd(pty, run, shown, status)) << "the scan waited on the terminal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const bool reachedTheEnd = shown.find(PictureName(kPictures - 1)) != std::string::npos;
    EXPECT_EQ(reachedTheEnd, !row.escape);
    // The pager's mode is the pager's to put back.
    EXPECT_TRUE(SameMode(ModeOf(pty.slave), pagerMode));
    EXPECT_EQ(OpenFileStateOf(pty.slave), fileBefore);
    ClosePty(pty);
  }
}

// How a shell-like session leader, the controlling process of the pty,
// runs the scan: after setsid, in a session of its own; as a background job;
// as a foreground job that the leader takes the terminal back from when it
// stops, as a shell does.
enum class Job { OwnSession, Background, ForegroundUntilStopped };

// Starts the leader; the scan's standard input is the pty's slave, its
// standard output `outputPath`, or the slave when that is empty. The leader
// sends the scan's pid, then "stopped" once the scan stopped and the leader
// took the terminal back, and ends with the scan's exit code.
pid_t StartLeader(const Pty& pty, Job job, const BinaryOptions& options, const std::string& outputPath,
                  int reports) {
  return ForkChildOnPty(pty, ChildStream::Input, [&]() -> int {
    // A shell ignores these, so that it may take the terminal back.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    const pid_t scan = fork();
    if (scan == 0) {
      if (job == Job::OwnSession) {
        setsid();
      } else {
        setpgid(0, 0);
        for (int attempt = 0; job == Job::ForegroundUntilStopped && tcgetpgrp(STDIN_FILENO) != getpgrp();
             ++attempt) {
          if (attempt == 100000) _exit(96);
          sched_yield();
        }
      }
      signal(SIGTTOU, SIG_DFL);
      signal(SIGTTIN, SIG_DFL);
      if (outputPath.empty()) {
        dup2(STDIN_FILENO, STDOUT_FILENO);
      } else {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output < 0) _exit(126);
        dup2(output, STDOUT_FILENO);
        close(output);
      }
      ExecScan(options);
    }
    if (job != Job::OwnSession) setpgid(scan, scan);
    if (job == Job::ForegroundUntilStopped) tcsetpgrp(STDIN_FILENO, scan);
    SendMessage(reports, std::to_string(scan));
    for (;;) {
      int status = 0;
      if (waitpid(scan, &status, WUNTRACED) < 0) {
        if (errno == EINTR) continue;
        return 95;
      }
      if (WIFSTOPPED(status)) {
        tcsetpgrp(STDIN_FILENO, getpgrp());
        SendMessage(reports, "stopped");
        continue;
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  });
}

struct NotOwnedCase {
  const char* name;
  Job job;
};

TEST(TerminalSharing, ATerminalItDoesNotOwnIsNeitherChangedNorRead) {
  const NotOwnedCase cases[] = {
      {"after setsid", Job::OwnSession},
      {"in the background", Job::Background},
  };
  for (const NotOwnedCase& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir drive;
    drive.WriteFile("A.GIF", GifFile("GIF89a", 640, 480, 0x03));
    drive.WriteFile("B.GIF", GifFile("GIF89a", 640, 350, 0x03));
    TempDir logs;
    Pty pty = OpenPty();
    ASSERT_GE(pty.master, 0);
    const termios before = ModeOf(pty.slave);
    const OpenFileState fileBefore = OpenFileStateOf(pty.slave);
    // A line typed for the shell, Escape in it: the scan must neither take
    // it nor stop for it.
    ASSERT_EQ(write(pty.master, "\x1bk\n", 3), 3);
    ASSERT_TRUE(WaitForQueuedInput(pty.slave, 3));
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t leader = StartLeader(pty, row.job, OptionsFor(drive), logs.At("run.log"), reports[1]);
    ASSERT_GT(leader, 0);
    close(reports[1]);
    const ChildEnd end = WaitChild(leader);
    close(reports[0]);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(logs.ReadFile("run.log"),
              BannerText() + ReportLineText("A.GIF", "VGA") + ReportLineText("B.GIF", "EGA"));
    EXPECT_TRUE(SameMode(ModeOf(pty.slave), before));
    EXPECT_EQ(OpenFileStateOf(pty.slave), fileBefore);
    EXPECT_EQ(TakeQueuedInput(pty.slave), "\x1bk\n");
    ClosePty(pty);
  }
}

TEST(TerminalSharing, AJobStoppedBySigstopAndContinuedInTheBackgroundGivesTheTerminalBack) {
  // The test learns that the continued scan has run its handler of SIGCONT
  // from the first file it opens after it: an inotify watch made while it
  // is stopped sees only what it does afterwards. Without the look-ahead,
  // whose threads would go on before the handler has run, the scan has one
  // thread.
  TempDir drive;
  MakePictures(drive);
  Pty pty = OpenPty();
  ASSERT_GE(pty.master, 0);
  const termios before = ModeOf(pty.slave);
  const OpenFileState fileBefore = OpenFileStateOf(pty.slave);
  BinaryOptions options = OptionsFor(drive);
  options.environment.emplace_back("PRUVO_WARMUP", "off");
  // Suspended from the start, so that the scan cannot end before the test
  // looks: it waits at its first write.
  ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
  int reports[2];
  ASSERT_EQ(pipe(reports), 0);
  const pid_t leader = StartLeader(pty, Job::ForegroundUntilStopped, options, "", reports[1]);
  ASSERT_GT(leader, 0);
  close(reports[1]);
  std::string message;
  ASSERT_TRUE(ReceiveMessage(reports[0], message));
  const pid_t scan = std::stoi(message);
  ASSERT_TRUE(WaitUntil([&] { return OpenFileStateOf(pty.slave).async != 0; }))
      << "the scan armed the signal of arriving keys";
  ASSERT_EQ(kill(scan, SIGSTOP), 0);
  ASSERT_TRUE(ReceiveMessage(reports[0], message));
  ASSERT_EQ(message, "stopped");

  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, drive.path().c_str(), IN_OPEN), 0);
  ASSERT_EQ(kill(scan, SIGCONT), 0);
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  std::string shown;
  bool opened = false;
  ASSERT_TRUE(ReadMasterUntil(pty.master, shown, [&] {
    pollfd ready{watch, POLLIN, 0};
    opened = opened || poll(&ready, 1, 0) == 1;
    return opened;
  }));
  close(watch);
  EXPECT_EQ(OpenFileStateOf(pty.slave), fileBefore) << "continued in the background";
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), before)) << "continued in the background";

  int status = 0;
  EXPECT_TRUE(ReadMasterUntilEnd(pty, leader, shown, status));
  close(reports[0]);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(shown.find(PictureName(kPictures - 1)), std::string::npos) << "the scan ran to its end";
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), before));
  EXPECT_EQ(OpenFileStateOf(pty.slave), fileBefore);
  ClosePty(pty);
}

}  // namespace
