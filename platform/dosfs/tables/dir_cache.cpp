#include "platform/dosfs/tables/dir_cache.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/tables/dir_cache_state.h"
#include "platform/dosfs/tables/table_building.h"
#include "platform/host/dir_watch.h"
#include "platform/host/host_fs.h"

DirCacheState DirectoryCache;

namespace {

using CachedDirectory = DirCacheState::CachedDirectory;
using Identity = DirCacheState::Identity;

// The tables and their indexes (dir_cache_state.h).
auto& directories = DirectoryCache.directories;
auto& byIdentity = DirectoryCache.byIdentity;
auto& rootsByPath = DirectoryCache.rootsByPath;
auto& children = DirectoryCache.children;
auto& byWatch = DirectoryCache.byWatch;
auto& withOpenFd = DirectoryCache.withOpenFd;
auto& useClock = DirectoryCache.useClock;
auto& watchesBegun = DirectoryCache.watchesBegun;

constexpr int kQuietChecks = 256;

CachedDirectory& Cached(TableId table) { return *directories[table]; }

void Touch(CachedDirectory& directory) { directory.lastUse = ++useClock; }

void LetGoLeastRecentlyUsed(TableId keep) {
  std::size_t oldest = withOpenFd.size();
  for (std::size_t i = 0; i < withOpenFd.size(); ++i) {
    if (withOpenFd[i] == keep) continue;
    if (oldest == withOpenFd.size() || Cached(withOpenFd[i]).lastUse < Cached(withOpenFd[oldest]).lastUse) {
      oldest = i;
    }
  }
  if (oldest == withOpenFd.size()) return;
  CachedDirectory& victim = Cached(withOpenFd[oldest]);
  HostClose(victim.fd);
  victim.fd = -1;
  withOpenFd.erase(withOpenFd.begin() + static_cast<std::ptrdiff_t>(oldest));
}

void AdoptFd(TableId table, int fd) {
  if (withOpenFd.size() >= kMaxOpenDirectories) LetGoLeastRecentlyUsed(table);
  CachedDirectory& directory = Cached(table);
  directory.fd = fd;
  withOpenFd.push_back(table);
  Touch(directory);
}

void NoteSeen(CachedDirectory& directory, const HostFileInfo& info) {
  directory.ownChangeUnseen = false;
  directory.seenSeconds = info.modifiedSeconds;
  directory.seenNanoseconds = info.modifiedNanoseconds;
}

// Watches the directory from now on, where a watch sees every change of
// it and the watches have begun; to be called before the listing the table
// is then brought up to date with, so that no change falls between the two
// (a change that the listing shows already is seen again, and changes
// nothing).
void StartWatching(TableId table, int fd) {
  CachedDirectory& directory = Cached(table);
  if (!watchesBegun || directory.watch >= 0 || !HostWatchSeesEveryChange(fd)) return;
  const int watch = HostWatchDirectory(fd);
  if (watch < 0) return;
  try {
    byWatch[watch] = table;
  } catch (const std::bad_alloc&) {
    return;  // not watched: read whole as before
  }
  directory.watch = watch;
}

// Every watched directory is to be read whole again, and watched afresh.
void ForgetAllWatches() {
  for (const auto& [watch, watchedTable] : byWatch) {
    Cached(watchedTable).watch = -1;
    Cached(watchedTable).ownChangeUnseen = true;
  }
  byWatch.clear();
  HostEndWatches();
}

// The table is no longer kept up to date by its watch (it is to be read
// whole again, and watched again from before that read): what the watch
// tells from now on is not applied.
void ForgetWatch(TableId table) {
  CachedDirectory& directory = Cached(table);
  if (directory.watch < 0) return;
  byWatch.erase(directory.watch);
  directory.watch = -1;
}

// Ends the table's watch on the host too: what it would tell costs every
// change of the directory a little.
void EndWatch(TableId table) {
  const int watch = Cached(table).watch;
  ForgetWatch(table);
  if (watch >= 0) HostUnwatch(watch);
}

// What the watches gathered, each change applied to its table. True when
// `table`'s own table changed. A watch whose changes were dropped (the
// host's queue overflowed) or that ended leaves its directory to be read
// again whole.
bool TakeWatchedChanges(TableId table) {
  bool changed = false;
  try {
    std::vector<HostWatchEvent> events;
    bool overflowed = false;
    const int result = HostTakeWatchEvents(events, overflowed);
    for (const HostWatchEvent& event : events) {
      const auto watched = byWatch.find(event.watch);
      if (watched == byWatch.end()) continue;
      const TableId watchedTable = watched->second;
      CachedDirectory& directory = Cached(watchedTable);
      if (!directory.followed) {
        // Its modification time tells of its changes, as it always did.
        if (event.change == HostWatchChange::Ended) {
          ForgetWatch(watchedTable);
        } else {
          EndWatch(watchedTable);
        }
        continue;
      }
      bool applied = false;
      switch (event.change) {
        case HostWatchChange::Arrived:
          applied = NoteArrival(directory.table, event.name,
                                event.directory ? HostKind::Directory : HostKind::Unresolved);
          break;
        case HostWatchChange::Left: applied = NoteDeparture(directory.table, event.name); break;
        case HostWatchChange::Ended:
          ForgetWatch(watchedTable);
          directory.ownChangeUnseen = true;
          break;
      }
      if (applied && watchedTable == table) changed = true;
    }
    if (overflowed || result != 0) ForgetAllWatches();
  } catch (const std::bad_alloc&) {
    // Changes taken from the host and not applied are lost to the tables.
    ForgetAllWatches();
    throw;
  }
  return changed;
}

// The table of the directory open as `fd`, which it takes over (or closes,
// when the table has a descriptor already).
DosFailure TableForFd(int fd, const std::string& hostPath, TableId& table) {
  HostFileInfo info;
  const int statResult = HostStat(fd, info);
  if (statResult != 0) {
    HostClose(fd);
    return DosFailureOfErrno(-statResult, PathStep::OnTheWay);
  }
  const Identity identity{info.device, info.inode};
  const auto known = byIdentity.find(identity);
  if (known != byIdentity.end()) {
    table = known->second;
    if (Cached(table).fd < 0) {
      AdoptFd(table, fd);
    } else {
      HostClose(fd);
    }
    return kDosSuccess;
  }
  HostListing listing;
  try {
    table = static_cast<TableId>(directories.size());
    directories.push_back(std::make_unique<CachedDirectory>());
    StartWatching(table, fd);
    const int readResult = HostReadDirectory(fd, listing);
    if (readResult != 0) {
      ForgetWatch(table);
      HostClose(fd);
      return DosFailureOfErrno(-readResult, PathStep::OnTheWay);
    }
    CachedDirectory& directory = *directories.back();
    directory.hostPath = hostPath;
    directory.device = info.device;
    directory.inode = info.inode;
    NoteSeen(directory, info);
    directory.listedUnwatched = !watchesBegun;
    BuildTable(directory.table, std::move(listing));
    byIdentity.emplace(identity, table);
  } catch (const std::bad_alloc&) {
    // Out of memory part of the way: no table is known for the directory
    // (one half made stays unused), and it is read afresh next time. None
    // is there when the room for it could not be had.
    if (table < directories.size()) ForgetWatch(table);
    HostClose(fd);
    throw;
  }
  AdoptFd(table, fd);
  return kDosSuccess;
}

std::string ChildPath(const std::string& parent, const char* name) {
  std::string path = parent;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace

DosFailure RootTable(const std::string& hostPath, TableId& table) {
  const auto known = rootsByPath.find(hostPath);
  if (known != rootsByPath.end()) {
    table = known->second;
    return kDosSuccess;
  }
  const int fd = HostOpenDirectoryPath(hostPath);
  if (fd < 0) return DosFailureOfErrno(-fd, PathStep::OnTheWay);
  const DosFailure failure = TableForFd(fd, hostPath, table);
  if (!IsFailure(failure)) rootsByPath.emplace(hostPath, table);
  return failure;
}

DosFailure ChildTable(TableId parent, std::uint32_t entry, TableId& child) {
  const std::uint64_t key = static_cast<std::uint64_t>(parent) << 32 | entry;
  const auto known = children.find(key);
  if (known != children.end()) {
    child = known->second;
    return kDosSuccess;
  }
  const HostKind kind = TableOf(parent).entries[entry].kind;
  if (kind != HostKind::Directory && kind != HostKind::Unresolved) return DosError(kDosPathNotFound);
  const int parentFd = DirectoryFd(parent);
  if (parentFd < 0) return DosFailureOfErrno(-parentFd, PathStep::OnTheWay);
  const char* name = HostNameOf(TableOf(parent), TableOf(parent).entries[entry]);
  const int fd = HostOpenDirectoryAt(parentFd, name);
  if (fd < 0) return DosFailureOfErrno(-fd, PathStep::OnTheWay);
  const std::string path = ChildPath(Cached(parent).hostPath, name);
  const DosFailure failure = TableForFd(fd, path, child);
  if (IsFailure(failure)) return failure;
  TableOf(parent).entries[entry].kind = HostKind::Directory;
  children.emplace(key, child);
  return kDosSuccess;
}

DirTable& TableOf(TableId table) { return Cached(table).table; }

int DirectoryFd(TableId table) {
  CachedDirectory& directory = Cached(table);
  if (directory.fd < 0) {
    const int fd = HostOpenDirectoryPath(directory.hostPath);
    if (fd < 0) return fd;
    AdoptFd(table, fd);
  }
  Touch(directory);
  return directory.fd;
}

namespace {

// A followed table whose watch told of nothing but the program's own
// changes for a while goes back to the modification time: the time taken
// before the last changes are applied, so that a change after it shows at
// the next check.
DirectoryCheck EndQuietWatch(TableId table) {
  const int fd = DirectoryFd(table);
  HostFileInfo info;
  if (fd < 0 || HostStat(fd, info) != 0) return DirectoryCheck::ReadFailed;
  const bool changed = TakeWatchedChanges(table);
  CachedDirectory& directory = Cached(table);
  if (directory.watch < 0) return changed ? DirectoryCheck::Reread : DirectoryCheck::Unchanged;
  EndWatch(table);
  directory.quietChecks = 0;
  if (!directory.ownChangeUnseen) NoteSeen(directory, info);
  return changed ? DirectoryCheck::Reread : DirectoryCheck::Unchanged;
}

}  // namespace

DirectoryCheck RereadIfChanged(TableId table) {
  if (Cached(table).followed && Cached(table).watch >= 0) {
    if (Cached(table).quietChecks >= kQuietChecks) return EndQuietWatch(table);
    const bool changed = TakeWatchedChanges(table);
    // Still watched, and no change of the directory missed.
    CachedDirectory& directory = Cached(table);
    if (directory.watch >= 0 && !directory.ownChangeUnseen) {
      directory.quietChecks = changed ? 0 : directory.quietChecks + 1;
      return changed ? DirectoryCheck::Reread : DirectoryCheck::Unchanged;
    }
  }
  const int fd = DirectoryFd(table);
  if (fd < 0) return DirectoryCheck::ReadFailed;
  HostFileInfo info;
  if (HostStat(fd, info) != 0) return DirectoryCheck::ReadFailed;
  CachedDirectory& directory = Cached(table);
  if (!directory.ownChangeUnseen && info.modifiedSeconds == directory.seenSeconds &&
      info.modifiedNanoseconds == directory.seenNanoseconds) {
    return DirectoryCheck::Unchanged;
  }
  // A directory whose watch was lost is watched again from before this
  // listing.
  StartWatching(table, fd);
  HostListing listing;
  try {
    if (HostReadDirectory(fd, listing) != 0) {
      ForgetWatch(table);
      return DirectoryCheck::ReadFailed;
    }
    MergeListing(directory.table, listing);
  } catch (const std::bad_alloc&) {
    // Out of memory part of the way: the next check reads it all again.
    ForgetWatch(table);
    directory.ownChangeUnseen = true;
    throw;
  }
  // The time from before the listing, noted only now that the listing is
  // in: a change made while it ran shows as a change the next time, and a
  // listing that failed leaves the directory to be read again.
  NoteSeen(directory, info);
  directory.listedUnwatched = !watchesBegun;
  return DirectoryCheck::Reread;
}

void BeginWatches() { watchesBegun = true; }

void FollowChanges(TableId table) {
  CachedDirectory& directory = Cached(table);
  if (directory.followed) return;
  directory.followed = true;
  BeginWatches();
  // Listed unwatched: read whole again at the next check, watched from
  // before that listing.
  if (directory.listedUnwatched) directory.ownChangeUnseen = true;
}

void NoteOwnChange(TableId table) {
  // A watch tells of the change itself; the table shows it already.
  if (Cached(table).ownChangeUnseen || (Cached(table).followed && Cached(table).watch >= 0)) return;
  const int fd = DirectoryFd(table);
  HostFileInfo info;
  if (fd >= 0 && HostStat(fd, info) == 0) NoteSeen(Cached(table), info);
}

void NoteOwnChangeUnseen(TableId table) {
  if (!Cached(table).followed || Cached(table).watch < 0) Cached(table).ownChangeUnseen = true;
}

const std::string& TableHostPath(TableId table) { return Cached(table).hostPath; }
