/*
 * Drives the loops around system calls through scripted short writes, interruptions and errors,
 * with no real descriptor written to. A writev signature has no room for a context, so Writev
 * keeps its script and the bytes it took in the global fake, and each test that writes assigns a
 * fresh FakeWritev first.
 */
#include "platform/base/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// A writev that takes at most `most` bytes a call and is cut short by a
// signal every other call; or, once `failAfter` calls were made, fails.
struct FakeWritev {
  std::size_t most = 3;
  int failAfter = -1;
  int calls = 0;
  std::string written;
};
FakeWritev fake;

ssize_t Writev(int, const iovec* parts, int count) {
  // Tested before the count goes up, so once the limit is reached this and each later call fails.
  // Interrupted calls count towards it too.
  if (fake.failAfter >= 0 && fake.calls >= fake.failAfter) {
    errno = EIO;
    return -1;
  }
  if (fake.calls++ % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  std::size_t taken = 0;
  for (int i = 0; i < count && taken < fake.most; ++i) {
    const std::size_t piece = std::min(parts[i].iov_len, fake.most - taken);
    fake.written.append(static_cast<const char*>(parts[i].iov_base), piece);
    taken += piece;
  }
  return static_cast<ssize_t>(taken);
}

TEST(WriteAll, GoesOnAfterShortWritesAndInterruptionsAcrossParts) {
  fake = FakeWritev{};
  std::string one = "pruvo: ";
  std::string empty;
  std::string two = "a hint that takes several writes";
  std::string end = "\n";
  std::vector<iovec> parts{
      {one.data(), one.size()}, {empty.data(), 0}, {two.data(), two.size()}, {end.data(), end.size()}};
  EXPECT_TRUE(WriteAll(2, parts, Writev));
  EXPECT_EQ(fake.written, one + two + end);
  // The parts hold 40 bytes; at 3 a call that takes at least 14 writing calls with 13
  // interruptions between them.
  EXPECT_GT(fake.calls, 10) << "short writes and interruptions were met";
}

TEST(WriteAll, StopsAtAFailureWithWhatWentBefore) {
  fake = FakeWritev{};
  fake.failAfter = 3;  // two pieces of 3 bytes and an interruption, then EIO
  EXPECT_FALSE(WriteAll(1, std::string_view("0123456789"), Writev));
  EXPECT_EQ(fake.written, "012345");
}

TEST(RetryOnInterrupt, RetriesOnlyWhileTheCallIsCutShort) {
  int calls = 0;
  EXPECT_EQ(RetryOnInterrupt([&] {
              // Set on the successful third call too: the 7 must come back although errno still
              // says EINTR.
              errno = EINTR;
              return ++calls < 3 ? -1 : 7;
            }),
            7);
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_EQ(RetryOnInterrupt([&] {
              ++calls;
              errno = EAGAIN;
              return -1;
            }),
            -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
