// The directory tables of the run and the indexes that find them, kept by
// platform/dosfs/tables/dir_cache.cpp. Only that module and its testing
// library (dir_cache_testing.h) include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/tables/dir_table.h"
#include "platform/dosfs/tables/table_id.h"

struct DirCacheState {
  struct CachedDirectory {
    DirTable table;
    std::string hostPath;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t seenSeconds = 0;  // the modification time the table reflects
    std::int64_t seenNanoseconds = 0;
    // The program changed the directory since it last saw its modification
    // time: what else changed since cannot be told apart any more.
    bool ownChangeUnseen = false;
    // A watch that sees every change of the directory (HostWatchDirectory),
    // or -1, made before the listing the table shows. For a table that is
    // followed (FollowChanges), what it tells keeps the table up to date; the
    // watch of a table that is not followed is ended at its first change, and
    // that of a followed one after kQuietChecks checks that found no change
    // but the program's own (the modification time serves then).
    int watch = -1;
    bool listedUnwatched = false;  // last listed before the watches began
    bool followed = false;
    int quietChecks = 0;
    int fd = -1;
    std::uint64_t lastUse = 0;
  };

  struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const Identity&) const = default;
  };

  struct IdentityHash {
    std::size_t operator()(const Identity& identity) const {
      return std::hash<std::uint64_t>()(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
    }
  };

  // Each on the heap, so that a table stays where it is while others are
  // added; indexed by TableId.
  std::vector<std::unique_ptr<CachedDirectory>> directories;
  std::unordered_map<Identity, TableId, IdentityHash> byIdentity;
  std::unordered_map<std::string, TableId> rootsByPath;
  std::unordered_map<std::uint64_t, TableId> children;  // (parent << 32 | entry) -> child
  std::unordered_map<int, TableId> byWatch;
  std::vector<TableId> withOpenFd;
  std::uint64_t useClock = 0;
  // Set by BeginWatches (or the first FollowChanges): from then on every
  // directory is watched from before its listing. Until then none is, and no
  // watch instance is made: its end keeps the program's end waiting.
  bool watchesBegun = false;
};

extern DirCacheState DirectoryCache;
