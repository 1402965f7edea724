#include "platform/dosfs/tables/alias_assignment.h"

#include <algorithm>
#include <cstring>

#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/name_index.h"

namespace {

std::string_view KeyOf(const StemCounter& counter) { return std::string_view(counter.key, counter.keyLength); }

StemCounter& SlotFor(StemCounters& counters, std::string_view key) {
  const std::size_t mask = counters.slots.size() - 1;
  std::size_t slot = FoldedNameHash(key) & mask;
  while (counters.slots[slot].next != 0 && KeyOf(counters.slots[slot]) != key) slot = (slot + 1) & mask;
  return counters.slots[slot];
}

void Grow(StemCounters& counters) {
  std::vector<StemCounter> old = std::move(counters.slots);
  counters.slots.assign(old.size() * 2, StemCounter{});
  for (const StemCounter& counter : old) {
    if (counter.next != 0) SlotFor(counters, KeyOf(counter)) = counter;
  }
}

// The counter of `key`, made (starting at 1) when it is new.
std::uint32_t& CounterOf(StemCounters& counters, std::string_view key) {
  StemCounter* slot = &SlotFor(counters, key);
  if (slot->next == 0) {
    if ((counters.used + 1) * 4 > counters.slots.size() * 3) {
      Grow(counters);
      slot = &SlotFor(counters, key);
    }
    std::memcpy(slot->key, key.data(), key.size());
    slot->keyLength = static_cast<std::uint8_t>(key.size());
    slot->next = 1;
    ++counters.used;
  }
  return slot->next;
}

void Name(DirTable& table, std::uint32_t id, std::string_view dosName) { NameEntry(table, id, dosName); }

std::string_view HostName(const DirTable& table, std::uint32_t id) { return HostNameView(table, table.entries[id]); }

// Short names stand as they are, in any order: of two that fold alike the
// one first in byte order keeps the name, whichever came first, and the
// other joins `aliased`. An entry from before `firstNew` always keeps its.
void NameShortNames(DirTable& table, std::uint32_t firstNew, std::vector<std::uint32_t>& aliased) {
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  Bytes hostName;
  for (std::uint32_t id = firstNew; id < count; ++id) {
    hostName.assign(HostName(table, id));
    if (!IsShortName(hostName)) {
      aliased.push_back(id);
      continue;
    }
    const Bytes folded = FoldCase(hostName);
    const std::uint32_t holder = FindShownDosName(table, folded);
    if (holder == kNoEntry) {
      Name(table, id, folded);
    } else if (holder >= firstNew && HostName(table, id) < HostName(table, holder)) {
      UnindexEntry(table, holder);
      aliased.push_back(holder);
      Name(table, id, folded);
    } else {
      aliased.push_back(id);
    }
  }
}

// Sorts `ids` by host name, in byte order. The names of a directory often
// share a long beginning ("IMG_2023", "holiday-photo-"): the sort compares
// the eight bytes after the beginning that all of them share as one number,
// and the names themselves only where those are equal.
void SortByHostName(const DirTable& table, std::vector<std::uint32_t>& ids) {
  if (ids.size() < 2) return;
  const std::string_view first = HostName(table, ids.front());
  std::size_t shared = first.size();
  for (const std::uint32_t id : ids) {
    const std::string_view name = HostName(table, id);
    const std::size_t limit = std::min(shared, name.size());
    std::size_t same = 0;
    while (same < limit && name[same] == first[same]) ++same;
    shared = same;
  }
  struct Keyed {
    std::uint64_t key;  // the bytes after the shared beginning, zeros past the end
    std::uint32_t id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    const std::string_view name = HostName(table, id);
    std::uint64_t key = 0;
    for (std::size_t i = shared; i < shared + 8; ++i) {
      key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    keyed.push_back(Keyed{key, id});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : HostName(table, a.id) < HostName(table, b.id);
  });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].id;
}

void NameAliases(DirTable& table, std::vector<std::uint32_t>& aliased) {
  SortByHostName(table, aliased);
  StemCounters& counters = table.aliasCounters;
  Bytes hostName;
  Bytes key;
  for (const std::uint32_t id : aliased) {
    hostName.assign(HostName(table, id));
    const AliasStem stem = AliasStemOf(hostName);
    key.assign(stem.base).append(".").append(stem.extension);
    std::uint32_t& next = CounterOf(counters, key);
    Bytes alias = AliasName(stem, next);
    while (DosNameReserved(table, alias) && next < kMaxAliasNumber) alias = AliasName(stem, ++next);
    ++next;
    Name(table, id, alias);
  }
}

}  // namespace

void AssignDosNames(DirTable& table, std::uint32_t firstNew) {
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  if (firstNew >= count) return;
  ReserveIndexes(table, count - firstNew, 0);
  std::vector<std::uint32_t> aliased;
  NameShortNames(table, firstNew, aliased);
  if (aliased.empty()) return;
  ReserveIndexes(table, aliased.size(), aliased.size());
  NameAliases(table, aliased);
}
