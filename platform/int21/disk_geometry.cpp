/*
 * Scales a host disk's byte counts to 16-bit DOS counts: the total alone picks the cluster size,
 * and the total and the free space are then both measured in it.
 */
#include "platform/int21/disk_geometry.h"

namespace {

std::uint16_t Clusters(std::uint64_t bytes, std::uint64_t clusterBytes) {
  const std::uint64_t clusters = bytes / clusterBytes;
  return static_cast<std::uint16_t>(clusters > kMostClusters ? kMostClusters : clusters);
}

}  // namespace

DiskGeometry DiskGeometryOf(std::uint64_t totalBytes, std::uint64_t freeBytes) {
  std::uint64_t sectorsPerCluster = 1;
  // 100 MiB is 204800 sectors: 1 and 2 sectors per cluster give 204800 and 102400 clusters, 4
  // gives 51200, which fits.
  while (sectorsPerCluster < kMostSectorsPerCluster &&
         totalBytes / (sectorsPerCluster * kBytesPerSector) > kMostClusters) {
    sectorsPerCluster *= 2;
  }
  const std::uint64_t clusterBytes = sectorsPerCluster * kBytesPerSector;
  DiskGeometry geometry;
  geometry.sectorsPerCluster = static_cast<std::uint16_t>(sectorsPerCluster);
  geometry.bytesPerSector = kBytesPerSector;
  geometry.totalClusters = Clusters(totalBytes, clusterBytes);
  geometry.freeClusters = Clusters(freeBytes > totalBytes ? totalBytes : freeBytes, clusterBytes);
  return geometry;
}
