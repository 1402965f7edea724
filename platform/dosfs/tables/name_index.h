// An open-addressing hash index of entry numbers, for the directory tables.
//
// The index stores only the numbers (4 bytes a slot); the owner hashes the
// key, walks the candidates that the index gives for that hash and compares
// them itself. One index can so serve any key without storing it twice. The
// index does not grow by itself: the owner checks IndexIsFull before
// inserting and, when it is, makes a larger index and inserts everything
// again. A removed number leaves a marker that still counts as a used slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kRemovedSlot = 0xFFFFFFFFu;

struct NameIndex {
  std::vector<std::uint32_t> slots;  // entry number + 1; 0 marks a free slot, kRemovedSlot a removed one
  std::size_t count = 0;
};

// A hash of `name` with the letters a to z folded to upper case, so that a
// name and its case-folded form hash alike.
std::uint32_t FoldedNameHash(std::string_view name);

// Makes `index` empty, with room for `expected` numbers (four slots for
// every three).
void ResetIndex(NameIndex& index, std::size_t expected);

// True when one more number would load the index past three quarters.
bool IndexIsFull(const NameIndex& index);

void IndexInsert(NameIndex& index, std::uint32_t hash, std::uint32_t entry);

// Removes `entry`, inserted with `hash`.
void IndexRemove(NameIndex& index, std::uint32_t hash, std::uint32_t entry);

// The walk over the candidates for one hash: every number inserted with it,
// in the order they were inserted, and a few others, which the owner's
// comparison rejects.
struct IndexWalk {
  std::size_t slot = 0;
  bool done = true;
};

IndexWalk StartWalk(const NameIndex& index, std::uint32_t hash);

// The next candidate; false when there is none left.
bool NextCandidate(const NameIndex& index, IndexWalk& walk, std::uint32_t& entry);
