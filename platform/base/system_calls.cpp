/*
 * Writes all the bytes given, calling again after each partial write until nothing is left.
 */
#include "platform/base/system_calls.h"

#include <algorithm>
#include <climits>
#include <cstddef>

// Uses up `parts`: their pointers and lengths are moved on as bytes go out, so the caller cannot
// use them again.
bool WriteAll(int fd, std::span<iovec> parts, WritevCall call) {
  std::size_t first = 0;
  while (first < parts.size()) {
    // Empty parts are skipped first, so a result of 0 below means no progress and ends the loop.
    if (parts[first].iov_len == 0) {
      ++first;
      continue;
    }
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t written = RetryOnInterrupt([&] { return call(fd, parts.data() + first, count); });
    if (written <= 0) return false;
    // Past the parts written whole, into the one written in part.
    while (written > 0) {
      // With parts of 4 and 6 bytes and 7 written, the first is finished and the second keeps its
      // last 3.
      const auto taken = std::min(static_cast<std::size_t>(written), parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      written -= static_cast<ssize_t>(taken);
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes, WritevCall call) {
  iovec whole{const_cast<char*>(bytes.data()), bytes.size()};
  return WriteAll(fd, std::span<iovec>(&whole, 1), call);
}
