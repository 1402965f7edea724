#include "platform/name_index.h"

#include <algorithm>

namespace {

constexpr std::size_t kSmallestIndex = 8;

// The slot a hash starts at: the hash scaled to the index's size, which
// need not be a power of two, so that an index takes four slots for every
// three numbers and no more.
std::size_t Home(const NameIndex& index, std::uint32_t hash) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * index.slots.size()) >> 32);
}

std::size_t After(const NameIndex& index, std::size_t slot) { return slot + 1 == index.slots.size() ? 0 : slot + 1; }

}  // namespace

std::uint32_t FoldedNameHash(std::string_view name) {
  // FNV-1a, then a final mix so that the high bits, which pick the slot,
  // depend on every byte.
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash = (hash ^ byte) * 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x7feb352du;
  hash ^= hash >> 15;
  hash *= 0x846ca68bu;
  hash ^= hash >> 16;
  return hash;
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
