#include "platform/dosfs/dos_search.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/cache_warmup.h"
#include "platform/dosfs/delivered.h"
#include "platform/dosfs/dos_find_record.h"
#include "platform/dosfs/dos_paths.h"
#include "platform/dosfs/dos_search_state.h"
#include "platform/dosfs/names/dos_errors.h"
#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

SearchState Searches;

namespace {

using Snapshot = SearchState::Snapshot;

std::vector<Snapshot>& snapshots = Searches.snapshots;

std::uint64_t useClock = 0;
// Never reset, so that a transfer area left from before a reset names no
// snapshot made after it.
std::uint32_t nextSnapshotId = 1;

// The search state in the reserved bytes: a mark, the snapshot's
// identifier, the position of the next match and a check word.
constexpr char kStateMark[4] = {'P', 'r', 'S', 0x1A};
constexpr std::size_t kIdAt = 4;
constexpr std::size_t kPositionAt = 8;
constexpr std::size_t kCheckAt = 12;
constexpr std::size_t kStateEnd = 16;

// Least significant byte first. Written out in full, each becomes a single
// store or load.
void Put32(char* at, std::uint32_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
  at[2] = static_cast<char>((value >> 16) & 0xFF);
  at[3] = static_cast<char>(value >> 24);
}

std::uint32_t Get32(const char* at) {
  const auto byte = [at](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Guards against a transfer area that holds stray bytes where the state
// would be, or a state that the program changed.
std::uint32_t CheckWord(std::uint32_t id, std::uint32_t position) {
  return (id * 0x9E3779B1u) ^ (position * 0x85EBCA77u) ^ 0x5EA4C4EDu;
}

void WriteState(char* record, std::uint32_t id, std::uint32_t position) {
  std::memcpy(record, kStateMark, sizeof kStateMark);
  Put32(record + kIdAt, id);
  Put32(record + kPositionAt, position);
  Put32(record + kCheckAt, CheckWord(id, position));
  std::memset(record + kStateEnd, 0, kSearchStateSize - kStateEnd);
}

void WriteNoState(char* record) { std::memset(record, 0, kSearchStateSize); }

bool ReadState(const char* record, std::uint32_t& id, std::uint32_t& position) {
  if (std::memcmp(record, kStateMark, sizeof kStateMark) != 0) return false;
  id = Get32(record + kIdAt);
  position = Get32(record + kPositionAt);
  return Get32(record + kCheckAt) == CheckWord(id, position);
}

// Whether the entry can count for `attribute`, as far as the table knows;
// a stat at delivery settles links and untyped entries.
bool MayCount(const DirEntry& entry, std::uint16_t attribute) {
  if (entry.gone || (entry.hidden && (attribute & kAttributeHidden) == 0)) return false;
  switch (entry.kind) {
    case HostKind::Regular:
    case HostKind::Unresolved: return true;
    case HostKind::Directory: return (attribute & kAttributeDirectory) != 0;
    case HostKind::Other: return false;
  }
  return false;
}

std::uint8_t AttributeOf(const DirEntry& entry, const HostFileInfo& info) {
  std::uint8_t attribute = entry.hidden ? kAttributeHidden : 0;
  if (info.kind == HostKind::Directory) return attribute | kAttributeDirectory;
  return attribute | (info.writable ? kAttributeArchive : kAttributeReadOnly);
}

// A DOS name as two numbers that compare as its bytes do (the unused bytes
// of the 12 are zero, so a shorter name sorts first), and its entry: sorting
// these needs no look into the entries.
struct SortKey {
  std::uint64_t high;
  std::uint32_t low;
  std::uint32_t entry;
  bool operator<(const SortKey& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};

SortKey SortKeyOf(const DirEntry& entry, std::uint32_t id) {
  SortKey key{0, 0, id};
  for (std::size_t i = 0; i < 8; ++i) key.high = key.high << 8 | static_cast<unsigned char>(entry.dosName[i]);
  for (std::size_t i = 8; i < kDosNameSize; ++i)
    key.low = key.low << 8 | static_cast<unsigned char>(entry.dosName[i]);
  return key;
}

std::vector<std::uint32_t> Matches(TableId directory, const Bytes& pattern, std::uint16_t attribute) {
  std::vector<std::uint32_t> matches;
  if (!HasWildcard(pattern)) {
    const std::uint32_t id = LookupInDirectory(directory, pattern);
    if (id != kNoEntry && MayCount(TableOf(directory).entries[id], attribute)) matches.push_back(id);
    return matches;
  }
  const DirTable& table = TableOf(directory);
  const PreparedPattern prepared = PreparePattern(CutToEightThree(pattern));
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  // Room for every entry at once: growing step by step would hold the old
  // and the new room together, more than this at its largest.
  std::vector<SortKey> keys;
  keys.reserve(count);
  for (std::uint32_t id = 0; id < count; ++id) {
    const DirEntry& entry = table.entries[id];
    if (!MayCount(entry, attribute)) continue;
    if (WildcardMatch(prepared, DosNameOf(entry))) keys.push_back(SortKeyOf(entry, id));
  }
  std::sort(keys.begin(), keys.end());
  // Kept for as long as the search may go on: no more room than it needs.
  matches.reserve(keys.size());
  for (const SortKey& key : keys) matches.push_back(key.entry);
  return matches;
}

Snapshot& KeepSnapshot(Snapshot&& snapshot) {
  if (snapshots.size() >= kMaxSnapshots) {
    const auto oldest =
        std::min_element(snapshots.begin(), snapshots.end(),
                         [](const Snapshot& a, const Snapshot& b) { return a.lastUse < b.lastUse; });
    *oldest = std::move(snapshot);
    return *oldest;
  }
  snapshots.push_back(std::move(snapshot));
  return snapshots.back();
}

Snapshot* FindSnapshot(std::uint32_t id) {
  for (Snapshot& snapshot : snapshots) {
    if (snapshot.id == id) return &snapshot;
  }
  return nullptr;
}

// Keeps the cache warm-up (platform/dosfs/cache_warmup.h) informed of where the
// search stands, and gives it the names it asks for.
void FollowWithWarmup(const Snapshot& snapshot, const DirTable& table, int directoryFd,
                      std::uint32_t position) {
  std::size_t from = 0;
  std::size_t to = 0;
  if (!WarmupReached(snapshot.id, position, directoryFd, from, to)) return;
  std::string names;
  for (std::size_t at = from; at < to; ++at) {
    const DirEntry& entry = table.entries[snapshot.entries[at]];
    if (!entry.gone) names.append(HostNameView(table, entry));
    names.push_back('\0');
  }
  WarmupOfferNames(from, names);
}

// Writes the first match from `position` on that still counts, with the
// state pointing past it.
std::uint16_t Deliver(Snapshot& snapshot, std::uint32_t position, char* record) {
  snapshot.lastUse = ++useClock;
  DeliveryStarted();
  const int fd = DirectoryFd(snapshot.table);
  if (fd < 0) return kDosNoMoreFiles;
  DirTable& table = TableOf(snapshot.table);
  while (position < snapshot.entries.size()) {
    FollowWithWarmup(snapshot, table, fd, position);
    const std::uint32_t id = snapshot.entries[position++];
    DirEntry& entry = table.entries[id];
    HostFileInfo info;
    if (entry.gone || HostStatAt(fd, HostNameOf(table, entry), info) != 0) continue;
    const bool counts = info.kind == HostKind::Regular ||
                        (info.kind == HostKind::Directory && (snapshot.attribute & kAttributeDirectory) != 0);
    if (!counts) continue;
    if (entry.kind == HostKind::Unresolved) entry.kind = info.kind;
    FoundEntry found;
    found.attribute = AttributeOf(entry, info);
    found.modifiedSeconds = info.modifiedSeconds;
    found.size = info.kind == HostKind::Directory ? 0 : info.size;
    found.dosName = DosNameOf(entry);
    WriteFindRecord(record, found);
    WriteState(record, snapshot.id, position);
    NoteDelivered(snapshot.table, id, info);
    return 0;
  }
  WriteState(record, snapshot.id, position);
  WarmupEndSearch(snapshot.id);
  return kDosNoMoreFiles;
}

}  // namespace

namespace {

// A search that cannot get the memory for its directory's table or its
// matches is not made: DOS's answer for that ends the caller's search.
std::uint16_t NotEnoughMemory(char* record) {
  WriteNoState(record);
  return kDosInsufficientMemory;
}

std::uint16_t StartSearch(char* record, const Bytes& spec, std::uint16_t attribute) {
  if (BreaksNameRules(spec, NameUse::Search)) {
    // A directory part that no directory's name can have names no
    // directory; a last part that no file's name can have, no file.
    const std::size_t lastSeparator = spec.rfind('\\');
    const bool inDirectory =
        lastSeparator != Bytes::npos && BreaksNameRules(spec.substr(0, lastSeparator), NameUse::Search);
    return inDirectory ? kDosPathNotFound : kDosFileNotFound;
  }
  ResolvedPath resolved;
  if (IsFailure(ResolveDirectory(spec, NameUse::Search, resolved))) return kDosPathNotFound;
  const Bytes& pattern = resolved.lastPart;
  Snapshot snapshot;
  if (!resolved.namesRoot) {
    // A directory that changed and cannot be read again is not searched
    // from what is known of it.
    if (HasWildcard(pattern) && RereadIfChanged(resolved.directory) == DirectoryCheck::ReadFailed) {
      return kDosPathNotFound;
    }
    snapshot.entries = Matches(resolved.directory, pattern, attribute);
  }
  const std::uint16_t nothing = HasWildcard(pattern) ? kDosNoMoreFiles : kDosFileNotFound;
  if (snapshot.entries.empty()) return nothing;
  snapshot.id = nextSnapshotId++;
  if (nextSnapshotId == 0) nextSnapshotId = 1;
  snapshot.table = resolved.directory;
  snapshot.attribute = attribute;
  Snapshot& kept = KeepSnapshot(std::move(snapshot));
  WarmupBegin(kept.id, kept.entries.size());
  const std::uint16_t result = Deliver(kept, 0, record);
  if (result == 0) return 0;
  WriteNoState(record);
  return nothing;
}

}  // namespace

DosFailure SearchFirst(char* record, const Bytes& spec, std::uint16_t attribute) {
  WriteNoState(record);
  std::uint16_t code = 0;
  try {
    code = StartSearch(record, spec, attribute);
  } catch (const std::bad_alloc&) {
    code = NotEnoughMemory(record);
  }
  return code == 0 ? kDosSuccess : DosError(code);
}

DosFailure SearchNext(char* record) {
  std::uint32_t id = 0;
  std::uint32_t position = 0;
  if (!ReadState(record, id, position)) return DosError(kDosNoMoreFiles);
  Snapshot* snapshot = FindSnapshot(id);
  if (snapshot == nullptr) return DosError(kDosNoMoreFiles);
  const std::uint16_t code = Deliver(*snapshot, position, record);
  return code == 0 ? kDosSuccess : DosError(code);
}
