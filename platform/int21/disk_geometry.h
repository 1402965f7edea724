// The free-space answer of DOS function 36h for a host file system: what
// DOS would report for a disk of that size, in 16-bit counts.
#pragma once

#include <cstdint>

struct DiskGeometry {
  std::uint16_t sectorsPerCluster = 0;
  std::uint16_t bytesPerSector = 0;
  std::uint16_t freeClusters = 0;
  std::uint16_t totalClusters = 0;
};

inline constexpr std::uint16_t kBytesPerSector = 512;
inline constexpr std::uint16_t kMostSectorsPerCluster = 64;  // 32 KiB clusters, DOS's largest
inline constexpr std::uint16_t kMostClusters = 65535;

// 512-byte sectors; sectors per cluster the smallest power of two up to 64
// with which the total fits 65535 clusters; both counts rounded down and
// capped at 65535 (a disk of more than 2 GiB shows as 2 GiB, as under DOS).
// `freeBytes` is what an unprivileged user may still fill.
DiskGeometry DiskGeometryOf(std::uint64_t totalBytes, std::uint64_t freeBytes);
