// How a directory table is named: by its number among the tables of the run
// (platform/dosfs/tables/dir_cache.h keeps them).
#pragma once

#include <cstdint>

using TableId = std::uint32_t;

inline constexpr TableId kNoTable = 0xFFFFFFFFu;
