#include "platform/dosfs/dos_paths.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dosfs/delivered.h"
#include "platform/dosfs/dos_paths_state.h"
#include "platform/dosfs/drives.h"

DosPathsState KnownDirectories;

namespace {

// The longest absolute path DOS takes (MakeAbsolute measures the same).
constexpr std::size_t kLongestDosPath = 129;

// Each drive's current directory, worked out on first use
// (dos_paths_state.h).
auto& currentDirectories = KnownDirectories.currentDirectories;

// The drive's current directory in DOS names: the host directories from the
// root down, each under the name its parent's table shows for it. DOS keeps
// its current directory in DOS names too, so that a relative path is
// measured and checked as DOS would. A directory that cannot be reached
// leaves the drive at its root.
std::vector<Bytes> WorkOutCurrentDirectory(char drive) {
  std::vector<Bytes> parts;
  TableId table = kNoTable;
  if (IsFailure(RootTable(DriveRoot(drive), table))) return parts;
  for (const std::string& hostPart : DriveCurrentHostParts(drive)) {
    std::uint32_t id = FindHostName(TableOf(table), hostPart);
    if (id == kNoEntry && RereadIfChanged(table) == DirectoryCheck::Reread)
      id = FindHostName(TableOf(table), hostPart);
    TableId child = kNoTable;
    if (id == kNoEntry || TableOf(table).entries[id].gone || IsFailure(ChildTable(table, id, child))) {
      return {};
    }
    parts.emplace_back(DosNameOf(TableOf(table).entries[id]));
    table = child;
  }
  return parts;
}

// The directories of recent paths (dos_paths_state.h): a path with the same
// text before its last part resolves to the same directory without parsing
// and walking it again.
using RecentDirectory = DosPathsState::RecentDirectory;
auto& recentDirectories = KnownDirectories.recentDirectories;
auto& recentClock = KnownDirectories.recentClock;

RecentDirectory* FindRecent(const Bytes& path, std::size_t prefixLength) {
  for (RecentDirectory& recent : recentDirectories) {
    if (recent.lastUse != 0 && recent.prefix.size() == prefixLength &&
        std::equal(recent.prefix.begin(), recent.prefix.end(), path.begin())) {
      recent.lastUse = ++recentClock;
      return &recent;
    }
  }
  return nullptr;
}

void Remember(const Bytes& path, std::size_t prefixLength, char drive, TableId directory,
              const std::vector<Bytes>& absolute) {
  RecentDirectory* slot = &recentDirectories[0];
  for (RecentDirectory& recent : recentDirectories) {
    if (recent.lastUse < slot->lastUse) slot = &recent;
  }
  slot->prefix.assign(path, 0, prefixLength);
  slot->drive = drive;
  slot->directory = directory;
  slot->absoluteLength = 3;
  for (std::size_t i = 0; i + 1 < absolute.size(); ++i) slot->absoluteLength += absolute[i].size() + 1;
  slot->lastUse = ++recentClock;
}

// Where the last part begins: after the last backslash, or after a leading
// drive.
std::size_t LastPartStart(const Bytes& path) {
  const std::size_t backslash = path.rfind('\\');
  if (backslash != Bytes::npos) return backslash + 1;
  return DosDriveLength(path);
}

// A last part that names an entry of the directory before it, rather than
// that directory itself or its parent.
bool IsPlainLastPart(const Bytes& path, std::size_t start) {
  const std::string_view part(path.data() + start, path.size() - start);
  return !part.empty() && part != "." && part != "..";
}

// The recent directory that the text of `path` before its last part names,
// when that last part is a plain one; `lastStart` receives where it begins.
const RecentDirectory* RecentDirectoryOf(const Bytes& path, std::size_t& lastStart) {
  lastStart = LastPartStart(path);
  return IsPlainLastPart(path, lastStart) ? FindRecent(path, lastStart) : nullptr;
}

// Whether the absolute path keeps DOS's longest length under `recent`.
bool FitsUnder(const RecentDirectory& recent, const Bytes& path, std::size_t lastStart) {
  return recent.absoluteLength + (path.size() - lastStart) <= kLongestDosPath;
}

void ResolveUnder(const RecentDirectory& recent, const Bytes& path, std::size_t lastStart,
                  ResolvedPath& resolved) {
  resolved.drive = recent.drive;
  resolved.directory = recent.directory;
  resolved.lastPart.assign(path, lastStart);
  resolved.namesRoot = false;
}

// The file a search has just delivered, when `path` names it by its DOS
// name after a directory text that was resolved before: that text kept the
// rules of names then (only paths that keep them are resolved and
// remembered), and a DOS name from a table keeps them too. A DOS name holds
// no backslash and no colon, so after a remembered text (empty, a drive, or
// ending in a backslash) it is the path's whole last part. `recent` and
// `lastStart` receive that text's directory and where the name begins;
// kNoEntry when the path does not name the file so, or names it too long.
// The open and the move of every file of a scan come this way (held by the
// plain scan of bench/run.sh).
std::uint32_t DeliveredUnder(const Bytes& path, const RecentDirectory*& recent, std::size_t& lastStart) {
  TableId deliveredIn = kNoTable;
  std::string_view dosName;
  const std::uint32_t delivered = DeliveredMatch(deliveredIn, dosName);
  if (delivered == kNoEntry || !path.ends_with(dosName)) return kNoEntry;
  lastStart = path.size() - dosName.size();
  recent = IsPlainLastPart(path, lastStart) ? FindRecent(path, lastStart) : nullptr;
  if (recent == nullptr || recent->directory != deliveredIn || !FitsUnder(*recent, path, lastStart)) {
    return kNoEntry;
  }
  return delivered;
}

const std::vector<Bytes>& CurrentDirectoryOf(char drive) {
  std::optional<std::vector<Bytes>>& slot = currentDirectories[static_cast<std::size_t>(drive - 'A')];
  if (!slot) slot = WorkOutCurrentDirectory(drive);
  return *slot;
}

}  // namespace

DosFailure ResolveDirectory(const Bytes& path, NameUse use, ResolvedPath& resolved) {
  if (BreaksNameRules(path, use)) return DosError(kDosInvalidName);
  return ResolveCheckedDirectory(path, resolved);
}

DosFailure ResolveCheckedDirectory(const Bytes& path, ResolvedPath& resolved) {
  std::size_t lastStart = 0;
  if (const RecentDirectory* recent = RecentDirectoryOf(path, lastStart)) {
    if (!FitsUnder(*recent, path, lastStart)) return DosError(kDosInvalidName);
    ResolveUnder(*recent, path, lastStart, resolved);
    return kDosSuccess;
  }
  const bool plain = IsPlainLastPart(path, lastStart);
  const DosPath parsed = ParseDosPath(path);
  resolved.drive = parsed.drive != 0 ? parsed.drive : kDefaultDrive;
  if (!DriveExists(resolved.drive)) return DosError(kDosInvalidDrive);
  static const std::vector<Bytes> kAtRoot;
  std::vector<Bytes> absolute;
  if (!MakeAbsolute(parsed, parsed.rooted ? kAtRoot : CurrentDirectoryOf(resolved.drive), absolute)) {
    return DosError(kDosInvalidName);
  }
  TableId table = kNoTable;
  const DosFailure rootFailure = RootTable(DriveRoot(resolved.drive), table);
  if (IsFailure(rootFailure)) return rootFailure;
  resolved.namesRoot = absolute.empty();
  for (std::size_t i = 0; i + 1 < absolute.size(); ++i) {
    // No directory is named with a wildcard, not even a host name typed in
    // full that holds one.
    if (HasWildcard(absolute[i])) return DosError(kDosPathNotFound);
    const std::uint32_t id = LookupInDirectory(table, absolute[i]);
    if (id == kNoEntry) return DosError(kDosPathNotFound);
    TableId child = kNoTable;
    const DosFailure failure = ChildTable(table, id, child);
    if (IsFailure(failure)) return failure;
    table = child;
  }
  resolved.directory = table;
  resolved.lastPart = absolute.empty() ? Bytes() : std::move(absolute.back());
  if (plain) Remember(path, lastStart, resolved.drive, table, absolute);
  return kDosSuccess;
}

std::uint32_t LookupInDirectory(TableId directory, const Bytes& part) {
  const std::uint32_t id = LookupPart(TableOf(directory), part);
  if (id != kNoEntry || RereadIfChanged(directory) != DirectoryCheck::Reread) return id;
  return LookupPart(TableOf(directory), part);
}

namespace {

// The entry that `path` names, found by resolving its directory and looking
// its last part up there (the file just delivered first): what the entry's
// resolvers do for a path that is not the file just delivered under a
// remembered directory text.
DosFailure WalkToEntry(const Bytes& path, ResolvedPath& resolved, std::uint32_t& entry) {
  const DosFailure failure = ResolveCheckedDirectory(path, resolved);
  if (IsFailure(failure)) return failure;
  if (resolved.namesRoot) return DosError(kDosAccessDenied);
  entry = DeliveredEntryNamed(resolved.directory, resolved.lastPart);
  if (entry == kNoEntry) entry = LookupInDirectory(resolved.directory, resolved.lastPart);
  return entry == kNoEntry ? DosError(kDosFileNotFound) : kDosSuccess;
}

}  // namespace

DosFailure ResolveEntry(const Bytes& path, TableId& directory, std::uint32_t& entry) {
  // The file just delivered keeps the rules of names (DeliveredUnder), so
  // they are not walked again for it.
  const RecentDirectory* recent = nullptr;
  std::size_t lastStart = 0;
  const std::uint32_t delivered = DeliveredUnder(path, recent, lastStart);
  if (delivered != kNoEntry) {
    directory = recent->directory;
    entry = delivered;
    return kDosSuccess;
  }
  if (BreaksNameRules(path, NameUse::OpenOrRename)) return DosError(kDosInvalidName);
  ResolvedPath resolved;
  const DosFailure failure = WalkToEntry(path, resolved, entry);
  directory = resolved.directory;
  return failure;
}

DosFailure ResolveCheckedEntry(const Bytes& path, ResolvedPath& resolved, std::uint32_t& entry) {
  const RecentDirectory* recent = nullptr;
  std::size_t lastStart = 0;
  const std::uint32_t delivered = DeliveredUnder(path, recent, lastStart);
  if (delivered == kNoEntry) return WalkToEntry(path, resolved, entry);
  ResolveUnder(*recent, path, lastStart, resolved);
  entry = delivered;
  return kDosSuccess;
}
