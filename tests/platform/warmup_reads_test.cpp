// The look-ahead's threads each keep a descriptor table of their own: the
// directory they look in, and nothing of what the program has open.
#include "platform/host/warmup_reads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

struct InOwnTable {
  bool own = false;
  bool keptWorks = false;  // the kept directory still answers a lookup
  int processFdError = 0;  // fcntl's errno on a descriptor of the program
  WarmupLook look = WarmupLook::Skipped;
};

// Whether the watch `watch` saw `name` closed after a read-only open.
bool SawReadAndClosed(int watch, const char* name) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_CLOSE_NOWRITE) != 0 && event->len > 0 && std::strcmp(event->name, name) == 0) {
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The thread's table holds the directory alone: a look at a file opens that
// file in it (through the thread's own /proc entry, not the program's, where
// the number stands for another descriptor), a descriptor of the program is
// not there, and the program's close of its pipe's write end ends the pipe
// at once: the thread holds no copy of it.
TEST(WarmupReads, AThreadsOwnTableHoldsTheDirectoryAloneAndNothingOfTheProgram) {
  TempDir dir;
  dir.WriteFile("P0000001.GIF", "GIF89a header bytes");
  const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const int keep = WarmupDuplicateDirectory(directory);
  ASSERT_GE(keep, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CLOSE_NOWRITE), 0);

  std::promise<InOwnTable> result;
  std::promise<void> checked;
  std::thread thread([&] {
    InOwnTable seen;
    seen.own = WarmupOwnDescriptors(keep);
    if (seen.own) {
      seen.keptWorks = faccessat(keep, "P0000001.GIF", R_OK, 0) == 0;
      seen.processFdError = fcntl(pipeFds[1], F_GETFD) == -1 ? errno : 0;
      seen.look = LookAtFile(keep, "P0000001.GIF");
    }
    result.set_value(seen);
    checked.get_future().wait();  // the table lives while the program looks
    if (seen.own) WarmupCloseDirectory(keep);
  });
  const InOwnTable seen = result.get_future().get();
  if (seen.own) {
    // The program's table still has them all.
    EXPECT_NE(fcntl(keep, F_GETFD), -1);
    EXPECT_NE(fcntl(pipeFds[1], F_GETFD), -1);
    close(pipeFds[1]);
    char byte = 0;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 0) << "a copy of the write end is held: " << errno;
  }
  checked.set_value();
  thread.join();
  const bool lookOpenedTheFile = SawReadAndClosed(watch, "P0000001.GIF");
  close(watch);
  close(pipeFds[0]);
  if (!seen.own) close(pipeFds[1]);  // else closed above
  WarmupCloseDirectory(keep);
  close(directory);
  if (!seen.own) GTEST_SKIP() << "the host refuses a thread a descriptor table of its own";
  EXPECT_TRUE(seen.keptWorks);
  EXPECT_EQ(seen.processFdError, EBADF);
  EXPECT_TRUE(lookOpenedTheFile);
  EXPECT_TRUE(seen.look == WarmupLook::Cached || seen.look == WarmupLook::Unknown)
      << "look " << static_cast<int>(seen.look);
}

}  // namespace
