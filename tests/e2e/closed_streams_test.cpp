// Started with standard streams closed (`pruvo ... >&-`): no file or
// directory of the scan may take the number of a standard stream, or the
// console's output would be written into it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/fault_pictures.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

std::string LinkOf(pid_t pid, int fd) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Whether one of the child's descriptors leads to `path`.
bool HoldsOpen(pid_t pid, const std::string& path) {
  for (int fd = 0; fd < 64; ++fd) {
    if (LinkOf(pid, fd) == path) return true;
  }
  return false;
}

struct ClosedCase {
  const char* name;
  std::vector<int> closed;  // closed in the child before it starts
};

TEST(ClosedStreams, ClosedStandardStreamsAreOpenedOnDevNullBeforeAnyFile) {
  const ClosedCase cases[] = {
      {"standard output closed", {1}},
      {"standard error closed", {2}},
      {"both closed", {1, 2}},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    root.MakeDir("pics");
    root.WriteFile("pics/A.GIF", PictureBytes(PictureMode::Svga, 1));
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    BinaryOptions options;
    options.environment = {{"PRUVO_DRIVES", "D=" + root.At("pics")}};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
      for (const int fd : c.closed) close(fd);
      PrepareBinaryChild(options);
      execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    // The scan has begun once the drive's directory is open; the program
    // then waits for its first byte of input, which is kept from it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HoldsOpen(child, root.At("pics")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(HoldsOpen(child, root.At("pics"))) << "the scan never began";
    for (const int fd : c.closed) {
      EXPECT_EQ(LinkOf(child, fd), "/dev/null") << "descriptor " << fd;
    }
    close(input[1]);  // the end of input ends the scan
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(root.ReadFile("pics/A.GIF"), PictureBytes(PictureMode::Svga, 1));
  }
}

}  // namespace
