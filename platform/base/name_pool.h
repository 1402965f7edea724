// Host names packed into blocks (the first small, then doubling up to
// 64 KiB): adding a name never moves the ones already there, so a directory
// of any size costs its names plus a fraction of a block, with no copying as
// it grows. A name is kept with a
// NUL after it, so that it can go to the host as it stands.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

struct NamePool {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::uint32_t lastSize = 0;    // the size of the last block
  std::uint32_t usedInLast = 0;  // bytes used in the last block
};

// A handle: the block's number, then the name's offset in the block.
inline constexpr unsigned kNameOffsetBits = 16;

// Starts the next block, for a name that does not fit in the last one.
void AddBlock(NamePool& pool);

// Adds `name` (at most 255 bytes, as every host file name) and gives the
// handle by which NameAt finds it. Inline, for every name of every listing
// comes through here; a new block is the rare case.
inline std::uint32_t AddName(NamePool& pool, std::string_view name) {
  const auto needed = static_cast<std::uint32_t>(name.size() + 1);
  if (pool.blocks.empty() || pool.usedInLast + needed > pool.lastSize) AddBlock(pool);
  const auto block = static_cast<std::uint32_t>(pool.blocks.size() - 1);
  char* at = pool.blocks.back().get() + pool.usedInLast;
  std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  const std::uint32_t handle = block << kNameOffsetBits | pool.usedInLast;
  pool.usedInLast += needed;
  return handle;
}

// The name under `handle`, ended by a NUL.
inline const char* NameAt(const NamePool& pool, std::uint32_t handle) {
  return pool.blocks[handle >> kNameOffsetBits].get() + (handle & ((1u << kNameOffsetBits) - 1));
}
