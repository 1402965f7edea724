// The fatal report on a terminal: it waits for one key before the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/fault_seam.h"
#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "scan/error_trap.h"
#include "scan/program_run.h"
#include "tests/support/pty.h"

namespace {

// Reads from the master until `text` has arrived or `milliseconds` passed.
bool ReadUntil(int master, std::string& output, const std::string& text, int milliseconds) {
  // One deadline covers all the reads, so output that trickles in cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Searches all that was gathered, since the text may arrive split over two reads.
  while (output.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Leaving here also keeps a negative timeout from poll, which would wait without end.
    if (left.count() <= 0) return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[512];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(FatalReport, OnTheConsoleItWaitsForAKeyAndEndsWithZero) {
  int master = -1;
  const pid_t child = ForkOnNewPty(master);
  ASSERT_GE(child, 0);
  // The clock and the planted fault are set after the fork, so they stay in the child.
  if (child == 0) {
    ConsoleStart();
    KeyboardStart();
    SetClock(DosDate{1991, 3, 15}, DosTime{14, 5, 9, 30});
    InstallTrap();
    PlantFault(FaultPoint::Clock, 0);  // the trap cannot make its date text
    try {
      ErrorTrap(53, Unit::OpenFile);
    } catch (const ProgramEnded&) {
      // Leaves by _exit so that the child does not return into the test runner and go on with the
      // other tests.
      _exit(FinishProgram());
    }
    // Reached only if the trap returned; 3 tells that apart from the expected 0.
    _exit(3);
  }
  std::string output;
  ASSERT_TRUE(ReadUntil(master, output, "Hit any key to return to system", 5000)) << output;
  EXPECT_NE(output.find("Out of string space in line 0 of module PRUVO1B  at address "), std::string::npos);
  // No key yet: it is still waiting.
  EXPECT_FALSE(ReadUntil(master, output, "never printed", 300));
  // With WNOHANG, 0 means that the child exists and has not ended.
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);
  ASSERT_EQ(write(master, "k", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Closed only after the child has ended, since closing the master hangs up its terminal.
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
