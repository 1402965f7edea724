#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>

#include "doskit/doskit.h"
#include "platform/int21/address_space.h"
#include "tests/doskit/mapped_drive.h"

namespace {

constexpr std::int16_t kSentinel = -12345;

// Input fields that a query must leave as the previous call left them.
constexpr std::int16_t kMarker = 0x5A5A;

class DosQueriesTest : public MappedDriveTest {};

TEST_F(DosQueriesTest, GetDiskFreeTakesTheDriveNumberFromTheAlphabet) {
  // C: (the host root, and the default drive) and the mapped D: exist; A:
  // and Z: do not.
  struct Row {
    const char* drive;
    std::int16_t number;
    bool exists;
  };
  const Row rows[] = {
      {"c", 3, true},   {"C", 3, true},  {"C:", 0, true}, {"", 1, false}, {"d", 4, true},
      {"z", 26, false}, {"CD", 3, true}, {"a", 1, false}, {"1", 0, true}, {"DC", 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.drive);
    InRegs.cx = kMarker;
    InRegs.ax = kMarker;
    std::int16_t total = kSentinel, bytesPerSector = kSentinel, free = kSentinel, perCluster = kSentinel;
    GetDiskFree(row.drive, total, bytesPerSector, free, perCluster);
    EXPECT_EQ(InRegs.ax, 0x3600);
    EXPECT_EQ(InRegs.dx, row.number);
    EXPECT_EQ(InRegs.ds, -1);
    EXPECT_EQ(InRegs.es, -1);
    EXPECT_EQ(InRegs.cx, kMarker);
    EXPECT_EQ(InRegs.bx, 0);
    EXPECT_EQ(InRegs.bp, 0);
    EXPECT_EQ(InRegs.si, 0);
    EXPECT_EQ(InRegs.di, 0);
    EXPECT_EQ(InRegs.flags, 0);
    EXPECT_EQ(OutRegs.ax != -1, row.exists);
    if (!row.exists) {
      EXPECT_EQ(total, kSentinel);
      EXPECT_EQ(bytesPerSector, kSentinel);
      EXPECT_EQ(free, kSentinel);
      EXPECT_EQ(perCluster, kSentinel);
    } else {
      EXPECT_EQ(total, OutRegs.dx);
      EXPECT_EQ(bytesPerSector, OutRegs.cx);
      EXPECT_EQ(free, OutRegs.bx);
      EXPECT_EQ(perCluster, OutRegs.ax);
    }
  }
}

TEST_F(DosQueriesTest, GetDiskFreeLeavesTheOutputsForADriveThatDoesNotExist) {
  // Only D: is mapped.
  for (const char* drive : {"q", "Q", "B"}) {
    SCOPED_TRACE(drive);
    std::int16_t total = kSentinel, bytesPerSector = kSentinel, free = kSentinel, perCluster = kSentinel;
    GetDiskFree(drive, total, bytesPerSector, free, perCluster);
    EXPECT_EQ(OutRegs.ax, -1);
    EXPECT_EQ(total, kSentinel);
    EXPECT_EQ(bytesPerSector, kSentinel);
    EXPECT_EQ(free, kSentinel);
    EXPECT_EQ(perCluster, kSentinel);
  }
}

TEST_F(DosQueriesTest, GetDosVersionGivesFiveZero) {
  InRegs.cx = kMarker;
  InRegs.dx = kMarker;
  std::int16_t major = kSentinel, minor = kSentinel;
  GetDosVersion(major, minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(InRegs.ax, 0x3000);
  EXPECT_EQ(InRegs.ds, -1);
  EXPECT_EQ(InRegs.es, -1);
  EXPECT_EQ(InRegs.cx, kMarker);
  EXPECT_EQ(InRegs.dx, kMarker);
}

TEST_F(DosQueriesTest, GetDtaGivesBackThePairLastSet) {
  CallerBuffer first;
  CallerBuffer second;
  for (CallerBuffer* buffer : {&first, &second, &first}) {
    buffer->MakeTransferArea();
    const DosRegisters afterSet = InRegs;
    std::int16_t segment = kSentinel, offset = kSentinel;
    GetDta(segment, offset);
    EXPECT_EQ(segment, DataSegment());
    EXPECT_EQ(offset, buffer->address.offset());
    // Only ax is set: ds, es and dx still hold what SetDta put there.
    DosRegisters expected = afterSet;
    expected.ax = 0x2F00;
    EXPECT_EQ(0, std::memcmp(&expected, &InRegs, sizeof expected));
  }
}

TEST_F(DosQueriesTest, GetDtaAfterAListingNamesTheListingsBuffer) {
  drive.WriteFile("ONLY.GIF", "x");
  CallerBuffer own;
  own.MakeTransferArea();
  BasicArray<Bytes> names(1, 1);
  std::int16_t count = 0;
  ListNames(names, count, "D:\\*.GIF");
  ASSERT_EQ(count, 1);

  std::int16_t segment = kSentinel, offset = kSentinel;
  GetDta(segment, offset);
  EXPECT_EQ(segment, DataSegment());
  EXPECT_NE(offset, own.address.offset());
  const char* area = ResolveAddress(segment, offset, 128);
  ASSERT_NE(area, nullptr);
  Bytes name;
  GetDtaName(Bytes(area, 128), name);
  EXPECT_EQ(name, "ONLY.GIF");
}

TEST_F(DosQueriesTest, GetDiskFreeOnAMappedDriveAgreesWithTheHostFileSystem) {
  std::int16_t total = kSentinel, bytesPerSector = kSentinel, free = kSentinel, perCluster = kSentinel;
  GetDiskFree("d", total, bytesPerSector, free, perCluster);
  ASSERT_NE(OutRegs.ax, -1);
  struct statvfs host {};
  ASSERT_EQ(statvfs(drive.path().c_str(), &host), 0);
  const std::uint64_t unit = host.f_frsize != 0 ? host.f_frsize : host.f_bsize;
  const std::uint64_t totalBytes = host.f_blocks * unit;
  const std::uint64_t availableBytes = host.f_bavail * unit;

  // The values are 16-bit registers in signed variables: take them back.
  const auto clusters = static_cast<std::uint16_t>(total);
  const auto freeClusters = static_cast<std::uint16_t>(free);
  const auto sectors = static_cast<std::uint16_t>(perCluster);
  EXPECT_EQ(bytesPerSector, 512);
  ASSERT_TRUE(sectors == 1 || sectors == 2 || sectors == 4 || sectors == 8 || sectors == 16 ||
              sectors == 32 || sectors == 64)
      << sectors;
  const std::uint64_t clusterBytes = std::uint64_t{sectors} * 512;
  // The smallest cluster with which the disk fits 65535 clusters, DOS's
  // largest (32 KiB) for a bigger disk, which then shows 65535 of them.
  EXPECT_TRUE(sectors == 64 || totalBytes / clusterBytes <= 65535);
  EXPECT_TRUE(sectors == 1 || totalBytes / (clusterBytes / 2) > 65535);
  EXPECT_EQ(clusters, std::min<std::uint64_t>(totalBytes / clusterBytes, 65535));
  // Other processes may fill or free the disk between the two questions.
  const std::uint64_t expectedFree = std::min<std::uint64_t>(availableBytes / clusterBytes, 65535);
  const std::uint64_t slack = 64u * 1024 * 1024 / clusterBytes + 1;
  EXPECT_LE(freeClusters, expectedFree + slack);
  EXPECT_GE(freeClusters + slack, expectedFree);
  EXPECT_LE(freeClusters, clusters);
  // A count of 32768 or more reads as negative, as the register holds it.
  EXPECT_EQ(total < 0, clusters >= 32768);
}

}  // namespace
