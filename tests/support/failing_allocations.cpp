/*
 * Sends the executable's operator new through one function that can be told to throw, by a count
 * of allocations, by their size, or both. The limits matter only while the armed switch is on, and
 * stopping resets all three values.
 */
#include "tests/support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allowed{-1};  // allocations left before they fail; -1 for no count
std::atomic<std::size_t> failingSize{std::numeric_limits<std::size_t>::max()};

void* Allocate(std::size_t size) {
  if (armed.load(std::memory_order_relaxed)) {
    if (size >= failingSize.load(std::memory_order_relaxed)) throw std::bad_alloc();
    const long left = allowed.load(std::memory_order_relaxed);
    // A count of 2 goes to 1, then 0, and stays there, so the third and later requests throw; a
    // request refused for its size uses up none of the count.
    if (left == 0) throw std::bad_alloc();
    if (left > 0) allowed.store(left - 1, std::memory_order_relaxed);
  }
  // malloc may give null for 0 bytes, which would pass for a failure.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void FailAllocationsAfter(long count) {
  allowed = count;
  armed = true;
}

void FailAllocationsOfAtLeast(std::size_t bytes) {
  failingSize = bytes;
  armed = true;
}

void StopFailingAllocations() {
  armed = false;
  allowed = -1;
  failingSize = std::numeric_limits<std::size_t>::max();
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
