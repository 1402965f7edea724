// The snapshots of the directory searches, kept by
// platform/dosfs/dos_search.cpp. Only that module and its testing library
// (dos_search_testing.h) include this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dosfs/tables/dir_cache.h"

struct SearchState {
  struct Snapshot {
    std::uint32_t id = 0;
    TableId table = kNoTable;
    std::uint16_t attribute = 0;
    std::uint64_t lastUse = 0;
    std::vector<std::uint32_t> entries;
  };

  std::vector<Snapshot> snapshots;
};

extern SearchState Searches;
