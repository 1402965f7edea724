// The directories that platform/dosfs/dos_paths.cpp has worked out: each
// drive's current directory and those of recent paths. Only that module and
// its testing library (dos_paths_testing.h) include this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/dosfs/tables/dir_cache.h"

struct DosPathsState {
  // The directories that the texts before the last part of recent paths
  // named. A scan resolves a few directories (the one it searches and those
  // it moves files into) and many names in them: a path with the same text
  // before its last part resolves to the same directory without parsing and
  // walking it again.
  struct RecentDirectory {
    Bytes prefix;  // the text up to the last part
    char drive = 0;
    TableId directory = kNoTable;
    std::size_t absoluteLength = 0;  // drive, colon, backslash, the parts and a backslash after each
    std::uint64_t lastUse = 0;       // 0: the slot is free
  };
  static constexpr std::size_t kRecentDirectories = 4;

  // Each drive's current directory as DOS parts, worked out on first use.
  std::array<std::optional<std::vector<Bytes>>, 26> currentDirectories;
  std::array<RecentDirectory, kRecentDirectories> recentDirectories;
  std::uint64_t recentClock = 0;
};

extern DosPathsState KnownDirectories;
