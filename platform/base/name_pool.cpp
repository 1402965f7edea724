/*
 * Opens pool blocks of 1024 bytes, then 2048 and so on, capped at 65536 so that every offset fits
 * a handle's 16 bits.
 */
#include "platform/base/name_pool.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kFirstBlockSize = 1024;
constexpr std::uint32_t kLargestBlockSize = 1u << kNameOffsetBits;

}  // namespace

void AddBlock(NamePool& pool) {
  pool.lastSize = pool.blocks.empty() ? kFirstBlockSize : std::min(pool.lastSize * 2, kLargestBlockSize);
  pool.blocks.push_back(std::make_unique_for_overwrite<char[]>(pool.lastSize));
  pool.usedInLast = 0;
}
