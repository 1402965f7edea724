#include "platform/dosfs/tables/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kSmallestIndex = 8;

// The slot a hash starts at: the hash scaled to the index's size, which
// need not be a power of two, so that an index takes four slots for every
// three numbers and no more.
std::size_t Home(const NameIndex& index, std::uint32_t hash) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * index.slots.size()) >> 32);
}

std::size_t After(const NameIndex& index, std::size_t slot) {
  return slot + 1 == index.slots.size() ? 0 : slot + 1;
}

// The eight bytes of `word` with a to z made A to Z; bytes from 80h on stay
// as they are.
std::uint64_t FoldWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHigh;  // each byte below 80h, so the sums below carry into no neighbour
  const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = fromA & ~pastZ & ~word & kHigh;
  return word - (lower >> 2);  // 80h >> 2 is the 20h between the cases
}

}  // namespace

std::uint32_t FoldedNameHash(std::string_view name) {
  // Eight bytes at a time, each word with its letters folded, then a final
  // mix so that the high bits, which pick the slot, depend on every byte.
  const char* at = name.data();
  std::size_t left = name.size();
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = (hash ^ FoldWord(word)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
    at += 8;
    left -= 8;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    if (std::endian::native == std::endian::little && name.size() >= 8) {
      // The last eight bytes, shifted so that only the ones left remain.
      std::memcpy(&word, at + left - 8, 8);
      word >>= 8 * (8 - left);
    } else {
      for (std::size_t i = 0; i < left; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    hash = (hash ^ FoldWord(word)) * 0xFF51AFD7ED558CCDull;
  }
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash >> 32);
}

void ResetIndex(NameIndex& index, std::size_t expected) {
  // The old slots go first, so that a rebuild never holds two indexes.
  index.slots = std::vector<std::uint32_t>();
  index.slots.assign(std::max(kSmallestIndex, (expected + 1) * 4 / 3 + 1), 0);
  index.count = 0;
}

bool IndexIsFull(const NameIndex& index) { return (index.count + 1) * 4 > index.slots.size() * 3; }

void IndexInsert(NameIndex& index, std::uint32_t hash, std::uint32_t entry) {
  std::size_t slot = Home(index, hash);
  while (index.slots[slot] != 0) slot = After(index, slot);
  index.slots[slot] = entry + 1;
  ++index.count;
}

void IndexRemove(NameIndex& index, std::uint32_t hash, std::uint32_t entry) {
  if (index.slots.empty()) return;
  for (std::size_t slot = Home(index, hash); index.slots[slot] != 0; slot = After(index, slot)) {
    if (index.slots[slot] == entry + 1) {
      index.slots[slot] = kRemovedSlot;
      return;
    }
  }
}

IndexWalk StartWalk(const NameIndex& index, std::uint32_t hash) {
  if (index.slots.empty()) return IndexWalk{};
  return IndexWalk{Home(index, hash), false};
}

bool NextCandidate(const NameIndex& index, IndexWalk& walk, std::uint32_t& entry) {
  while (!walk.done && index.slots[walk.slot] == kRemovedSlot) walk.slot = After(index, walk.slot);
  if (walk.done || index.slots[walk.slot] == 0) {
    walk.done = true;
    return false;
  }
  entry = index.slots[walk.slot] - 1;
  walk.slot = After(index, walk.slot);
  return true;
}
