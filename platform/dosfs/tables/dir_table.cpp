#include "platform/dosfs/tables/dir_table.h"

// Host names are packed into a pool, DOS names are stored in the entry: a
// table costs about 24 bytes an entry and 11 in its indexes, beside the
// names themselves (the peak memory of bench/run.sh).

#include <cstring>

#include "platform/dosfs/names/dos_names.h"

namespace {

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiByte(a[i]) != UpperAsciiByte(b[i])) return false;
  }
  return true;
}

// The folded host name is the DOS name: a short name that stands as it is,
// which the DOS-name index finds already.
bool HostNameIsDosName(const DirTable& table, const DirEntry& entry) {
  return FoldedEqual(HostNameView(table, entry), DosNameOf(entry));
}

}  // namespace

std::string_view FoldShortName(std::string_view shortName, char (&out)[kDosNameSize]) {
  const std::size_t length = shortName.size() < kDosNameSize ? shortName.size() : kDosNameSize;
  for (std::size_t at = 0; at < length; ++at) out[at] = UpperAsciiByte(shortName[at]);
  return std::string_view(out, length);
}

std::uint32_t AppendEntry(DirTable& table, std::string_view hostName, HostKind kind) {
  DirEntry entry;
  entry.name = AddName(table.names, hostName);
  entry.nameLength = static_cast<std::uint16_t>(hostName.size());
  entry.kind = kind;
  entry.hidden = !hostName.empty() && hostName.front() == '.';
  table.entries.push_back(entry);
  return static_cast<std::uint32_t>(table.entries.size() - 1);
}

namespace {

// What the caller of an insertion knows of the entry's names.
enum class Naming {
  Unknown,
  AsItself,  // the DOS name is the host name upper-cased (NameEntryAsItself)
};

// `dosNameHash` is the FoldedNameHash of the entry's DOS name.
void InsertIntoIndexes(DirTable& table, std::uint32_t id, std::uint32_t dosNameHash, Naming naming) {
  const DirEntry& entry = table.entries[id];
  IndexInsert(table.byDosName, dosNameHash, id);
  if (naming != Naming::AsItself && !HostNameIsDosName(table, entry)) {
    IndexInsert(table.byHostName, FoldedNameHash(HostNameView(table, entry)), id);
  }
}

void InsertIntoIndexes(DirTable& table, std::uint32_t id) {
  InsertIntoIndexes(table, id, FoldedNameHash(DosNameOf(table.entries[id])), Naming::Unknown);
}

// Both indexes again, with room for what they hold and `moreByDosName`,
// `moreByHostName` entries more.
void RebuildIndexes(DirTable& table, std::size_t moreByDosName, std::size_t moreByHostName) {
  std::size_t named = 0;
  std::size_t aliased = 0;
  for (const DirEntry& entry : table.entries) {
    if (entry.dosLength == 0) continue;
    ++named;
    if (!HostNameIsDosName(table, entry)) ++aliased;
  }
  ResetIndex(table.byDosName, named + moreByDosName);
  ResetIndex(table.byHostName, aliased + moreByHostName);
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  for (std::uint32_t id = 0; id < count; ++id) {
    if (table.entries[id].dosLength != 0) InsertIntoIndexes(table, id);
  }
}

bool HasRoom(const NameIndex& index, std::size_t more) {
  return (index.count + more) * 4 <= index.slots.size() * 3;
}

// The first entry with `dosName` in the order the index gives them; gone
// ones count only with `includeGone`.
std::uint32_t FindDosName(const DirTable& table, std::string_view dosName, bool includeGone,
                          std::uint32_t hash) {
  IndexWalk walk = StartWalk(table.byDosName, hash);
  std::uint32_t id = 0;
  while (NextCandidate(table.byDosName, walk, id)) {
    const DirEntry& entry = table.entries[id];
    if ((includeGone || !entry.gone) && DosNameOf(entry) == dosName) return id;
  }
  return kNoEntry;
}

std::uint32_t FindDosName(const DirTable& table, std::string_view dosName, bool includeGone) {
  return FindDosName(table, dosName, includeGone, FoldedNameHash(dosName));
}

// Of the entries not gone whose whole host name is `part` with letter case
// folded, the first in byte order of host names. `hash` is part's
// FoldedNameHash.
std::uint32_t FindFoldedHostName(const DirTable& table, std::string_view part, std::uint32_t hash) {
  IndexWalk walk = StartWalk(table.byHostName, hash);
  std::uint32_t best = kNoEntry;
  std::uint32_t id = 0;
  while (NextCandidate(table.byHostName, walk, id)) {
    const DirEntry& entry = table.entries[id];
    if (entry.gone || !FoldedEqual(HostNameView(table, entry), part)) continue;
    if (best == kNoEntry || HostNameView(table, entry) < HostNameView(table, table.entries[best])) best = id;
  }
  return best;
}

// IndexEntry, `dosNameHash` being the FoldedNameHash of the entry's DOS name.
void IndexEntry(DirTable& table, std::uint32_t id, std::uint32_t dosNameHash, Naming naming) {
  if (IndexIsFull(table.byDosName) || IndexIsFull(table.byHostName)) {
    // Everything named so far goes in again, this entry included, with room
    // for three times as many more: a directory that files are moved into
    // grows by one entry a move.
    RebuildIndexes(table, 3 * table.byDosName.count + 16, 3 * table.byHostName.count + 16);
    return;
  }
  InsertIntoIndexes(table, id, dosNameHash, naming);
}

void SetDosName(DirEntry& entry, std::string_view dosName) {
  const std::size_t length = dosName.size() < kDosNameSize ? dosName.size() : kDosNameSize;
  std::memcpy(entry.dosName, dosName.data(), length);
  entry.dosLength = static_cast<std::uint8_t>(length);
}

}  // namespace

void IndexEntry(DirTable& table, std::uint32_t id) {
  IndexEntry(table, id, FoldedNameHash(DosNameOf(table.entries[id])), Naming::Unknown);
}

void NameEntry(DirTable& table, std::uint32_t id, std::string_view dosName, std::uint32_t dosNameHash) {
  SetDosName(table.entries[id], dosName);
  IndexEntry(table, id, dosNameHash, Naming::Unknown);
}

void NameEntryAsItself(DirTable& table, std::uint32_t id, std::string_view dosName,
                       std::uint32_t dosNameHash) {
  SetDosName(table.entries[id], dosName);
  IndexEntry(table, id, dosNameHash, Naming::AsItself);
}

void NameEntry(DirTable& table, std::uint32_t id, std::string_view dosName) {
  SetDosName(table.entries[id], dosName);
  IndexEntry(table, id);
}

void UnindexEntry(DirTable& table, std::uint32_t id) {
  DirEntry& entry = table.entries[id];
  IndexRemove(table.byDosName, FoldedNameHash(DosNameOf(entry)), id);
  if (!HostNameIsDosName(table, entry))
    IndexRemove(table.byHostName, FoldedNameHash(HostNameView(table, entry)), id);
  entry.dosLength = 0;
  std::memset(entry.dosName, 0, kDosNameSize);
}

void ReserveIndexes(DirTable& table, std::size_t moreByDosName, std::size_t moreByHostName) {
  if (HasRoom(table.byDosName, moreByDosName) && HasRoom(table.byHostName, moreByHostName)) return;
  RebuildIndexes(table, moreByDosName, moreByHostName);
}

std::uint32_t LookupPart(const DirTable& table, const Bytes& part) {
  const Bytes folded = FoldCase(part);
  // The hash folds letter case: one for the part and its folded form.
  const std::uint32_t hash = FoldedNameHash(part);
  std::uint32_t id = FindDosName(table, folded, false, hash);
  if (id != kNoEntry) return id;
  id = FindFoldedHostName(table, part, hash);
  if (id != kNoEntry) return id;
  const Bytes cut = CutToEightThree(part);
  return cut == folded ? kNoEntry : FindDosName(table, cut, false);
}

std::uint32_t FindArrivalClash(const DirTable& table, std::string_view hostName) {
  const std::uint32_t hash = FoldedNameHash(hostName);
  // A host name that is its own DOS name is indexed by that alone; a case
  // twin of a short name is short too, so the DOS name finds both.
  if (IsShortName(hostName)) {
    char folded[kDosNameSize];
    const std::uint32_t id = FindDosName(table, FoldShortName(hostName, folded), false, hash);
    if (id != kNoEntry) return id;
  }
  return FindFoldedHostName(table, hostName, hash);
}

std::uint32_t FindShownDosName(const DirTable& table, std::string_view dosName) {
  return FindDosName(table, dosName, false);
}

std::uint32_t FindShownDosName(const DirTable& table, std::string_view dosName, std::uint32_t dosNameHash) {
  return FindDosName(table, dosName, false, dosNameHash);
}

bool DosNameReserved(const DirTable& table, std::string_view dosName) {
  return FindDosName(table, dosName, true) != kNoEntry;
}

bool DosNameReserved(const DirTable& table, std::string_view dosName, std::uint32_t dosNameHash) {
  return FindDosName(table, dosName, true, dosNameHash) != kNoEntry;
}

std::uint32_t FindHostName(const DirTable& table, std::string_view hostName) {
  std::uint32_t found = kNoEntry;
  const std::uint32_t hash = FoldedNameHash(hostName);
  for (const NameIndex* index : {&table.byDosName, &table.byHostName}) {
    IndexWalk walk = StartWalk(*index, hash);
    std::uint32_t id = 0;
    while (NextCandidate(*index, walk, id)) {
      const DirEntry& entry = table.entries[id];
      if (HostNameView(table, entry) != hostName) continue;
      if (!entry.gone) return id;
      found = id;
    }
  }
  return found;
}

void MarkGone(DirTable& table, std::uint32_t id) { table.entries[id].gone = true; }

void FillFromListing(DirTable& table, HostListing&& listing) {
  const std::size_t count = listing.handles.size();
  table.names = std::move(listing.names);
  table.entries.clear();
  table.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = NameAt(table.names, listing.handles[i]);
    DirEntry entry;
    entry.name = listing.handles[i];
    entry.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    entry.kind = listing.kinds[i];
    entry.hidden = name[0] == '.';
    table.entries.push_back(entry);
  }
  listing = HostListing{};
  table.aliasCounters = FamilyCounters{};
  ResetIndex(table.byDosName, 0);
  ResetIndex(table.byHostName, 0);
}

void MakeRoomForArrival(DirTable& table) {
  // Room as IndexEntry makes it, for three times as many more: naming asks
  // only for room for this one, which would rebuild the indexes at every
  // file moved in.
  if (!HasRoom(table.byDosName, 1) || !HasRoom(table.byHostName, 1)) {
    RebuildIndexes(table, 3 * table.byDosName.count + 16, 3 * table.byHostName.count + 16);
  }
}
