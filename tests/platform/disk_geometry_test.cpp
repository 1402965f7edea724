// The 16-bit answer of function 36h for file systems of any size.
#include "platform/int21/disk_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The cluster doubles from one sector until the total fits in 16 bits: 1 GiB is 2097152 sectors,
// 32 per cluster would still give 65536, so 64 gives 32768. At 64 the doubling stops and the count
// itself is capped at 65535.
TEST(DiskGeometryOf, TheSmallestClusterThatKeepsTheCountIn16Bits) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* what;
    std::uint64_t total;
    std::uint64_t free;
    std::uint16_t sectorsPerCluster;
    std::uint16_t totalClusters;
    std::uint16_t freeClusters;
  };
  // Partial clusters are dropped: the floppy's 51500 free bytes are 100 sectors and a rest of 300.
  // Free space above the total is cut to it, 40960 sectors to 20480.
  const std::vector<Case> cases = {
      {"empty", 0, 0, 1, 0, 0},
      {"a floppy", 1474560, 512 * 100 + 300, 1, 2880, 100},
      {"exactly 65535 sectors", 65535ull * 512, 0, 1, 65535, 0},
      {"one sector more", 65536ull * 512, 65536ull * 512, 2, 32768, 32768},
      {"32 MiB", 32 * kMiB, 16 * kMiB, 2, 32768, 16384},
      {"1 GiB", 1024 * kMiB, 1000 * kMiB, 64, 32768, 32000},
      {"just under 2 GiB", 65535ull * 32768, 65535ull * 32768, 64, 65535, 65535},
      {"a large disk is capped", 4096 * kMiB * 1024, 100 * kMiB, 64, 65535, 3200},
      {"free never above total", 10 * kMiB, 20 * kMiB, 1, 20480, 20480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DiskGeometry geometry = DiskGeometryOf(c.total, c.free);
    EXPECT_EQ(geometry.bytesPerSector, 512);
    EXPECT_EQ(geometry.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(geometry.totalClusters, c.totalClusters);
    EXPECT_EQ(geometry.freeClusters, c.freeClusters);
  }
}

}  // namespace
