// Host names packed into blocks (the first small, then doubling up to
// 64 KiB): adding a name never moves the ones already there, so a directory
// of any size costs its names plus a fraction of a block, with no copying as
// it grows. A name is kept with a
// NUL after it, so that it can go to the host as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct NamePool {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::uint32_t lastSize = 0;    // the size of the last block
  std::uint32_t usedInLast = 0;  // bytes used in the last block
};

// Adds `name` (at most 255 bytes, as every host file name) and gives the
// handle by which NameAt finds it.
std::uint32_t AddName(NamePool& pool, std::string_view name);

// A handle: the block's number, then the name's offset in the block.
inline constexpr unsigned kNameOffsetBits = 16;

// The name under `handle`, ended by a NUL.
inline const char* NameAt(const NamePool& pool, std::uint32_t handle) {
  return pool.blocks[handle >> kNameOffsetBits].get() + (handle & ((1u << kNameOffsetBits) - 1));
}
