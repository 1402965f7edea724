// Allocations that fail on demand, as they do when the address space is
// limited (ulimit -v): the test executables' operator new and delete are
// replaced by plain malloc and free that a test can make throw
// std::bad_alloc. Nothing fails until a test asks.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

// From now on the first `count` allocations succeed and every later one
// fails, until StopFailingAllocations.
void FailAllocationsAfter(long count);

// From now on every allocation of at least `bytes` fails, until
// StopFailingAllocations.
void FailAllocationsOfAtLeast(std::size_t bytes);

void StopFailingAllocations();

// What `run` writes to standard error (file descriptor 2), which is kept
// from the test's own log. It is caught in memory (memfd), so that it takes
// no file in a temporary folder and no allocation of the C library.
template <typename Run>
std::string StandardErrorOf(Run run) {
  std::fflush(stderr);
  const int capture = memfd_create("standard error", MFD_CLOEXEC);
  if (capture < 0) return "(standard error could not be caught: no memfd)";
  const int saved = dup(STDERR_FILENO);
  dup2(capture, STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char chunk[4096];
  lseek(capture, 0, SEEK_SET);
  for (ssize_t got; (got = read(capture, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  close(capture);
  return text;
}
