#include "platform/base/name_pool.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kFirstBlockSize = 1024;
constexpr std::uint32_t kLargestBlockSize = 1u << kNameOffsetBits;

}  // namespace

std::uint32_t AddName(NamePool& pool, std::string_view name) {
  const auto needed = static_cast<std::uint32_t>(name.size() + 1);
  if (pool.blocks.empty() || pool.usedInLast + needed > pool.lastSize) {
    pool.lastSize = pool.blocks.empty() ? kFirstBlockSize : std::min(pool.lastSize * 2, kLargestBlockSize);
    pool.blocks.push_back(std::make_unique_for_overwrite<char[]>(pool.lastSize));
    pool.usedInLast = 0;
  }
  const auto block = static_cast<std::uint32_t>(pool.blocks.size() - 1);
  char* at = pool.blocks.back().get() + pool.usedInLast;
  std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  const std::uint32_t handle = block << kNameOffsetBits | pool.usedInLast;
  pool.usedInLast += needed;
  return handle;
}
