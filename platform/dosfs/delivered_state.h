// The match that a directory search delivered last, kept by
// platform/dosfs/delivered.cpp. Only that module and the searches' testing
// library (dos_search_testing.h), which forgets the match, include this.
#pragma once

#include <cstdint>

#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

struct DeliveredState {
  bool described = false;  // `info` is the host's answer, not yet taken
  TableId directory = kNoTable;
  std::uint32_t entry = kNoEntry;
  HostFileInfo info;
};

extern DeliveredState LastDelivered;
