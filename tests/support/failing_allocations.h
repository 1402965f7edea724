// Allocations that fail on demand, as they do when the address space is
// limited (ulimit -v): the test executables' operator new and delete are
// replaced by plain malloc and free that a test can make throw
// std::bad_alloc. Nothing fails until a test asks.
#pragma once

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
// from the test's own log.
template <typename Run>
std::string StandardErrorOf(Run run) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}
