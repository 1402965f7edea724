// Two rules for the platform's system calls, each written once: a call cut
// short by a signal (EINTR) is made again, and a write goes on until
// everything is written.
#pragma once

#include <sys/uio.h>

#include <cerrno>
#include <span>
#include <string_view>

// Makes `call` (a system call that answers a negative value and sets errno
// when it fails) again for as long as it fails with EINTR; gives its last
// answer, with errno as that answer left it.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// Writes `parts` one after the other to `fd` through `call` (writev, or an
// entry that stands in for it), going on after a short write and after
// EINTR. Makes no text, so it works when memory has run out. False when a
// write fails or takes nothing; the bytes before it are written. `parts` is
// changed on the way.
using WritevCall = ssize_t (*)(int fd, const iovec* parts, int count);
bool WriteAll(int fd, std::span<iovec> parts, WritevCall call = &writev);

// The same for one run of bytes.
bool WriteAll(int fd, std::string_view bytes, WritevCall call = &writev);
