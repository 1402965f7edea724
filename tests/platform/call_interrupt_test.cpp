// CallInterrupt: the register record's way in and out, and the INT 21h
// functions that answer without a directory search.
#include "platform/int21/call_interrupt.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstring>
#include <vector>

#include "platform/int21/address_space.h"
#include "platform/int21/disk_geometry.h"
#include "tests/support/dos_calls.h"
#include "tests/support/temp_dir.h"

namespace {

// One value in every register makes any register that a call changes stand out.
DosRegisters Filled(std::int16_t value) {
  return DosRegisters{value, value, value, value, value, value, value, value, value, value};
}

bool Same(const DosRegisters& a, const DosRegisters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The output starts as 5A5Ah everywhere, so a register the call leaves unwritten is not mistaken
// for a plausible zero. The input is a copy, so callers can use one record again for several
// calls.
DosRegisters Dos(DosRegisters in) {
  std::int16_t interrupt = 0x21;
  DosRegisters out = Filled(0x5A5A);
  CallInterrupt(interrupt, in, out);
  return out;
}

TEST(CallInterrupt, ANumberOutsideZeroTo255BecomesMinusOneAndWritesNothing) {
  // 256 is the first number past the range, and 0x121 has the low byte 0x21: cut to eight bits it
  // would pass for INT 21h.
  for (const std::int16_t number : {std::int16_t{-1}, std::int16_t{256}, std::int16_t{0x121},
                                    std::int16_t{0x7FFF}, std::int16_t{-32768}}) {
    SCOPED_TRACE(number);
    std::int16_t interrupt = number;
    DosRegisters in = Filled(0x1111);
    // AX = 3000h is a request that INT 21h answers, so only the interrupt number can be what stops
    // the call.
    in.ax = 0x3000;
    DosRegisters out = Filled(0x2222);
    CallInterrupt(interrupt, in, out);
    EXPECT_EQ(interrupt, -1);
    EXPECT_TRUE(Same(out, Filled(0x2222)));
  }
}

TEST(CallInterrupt, RegistersGoInAndComeOutWithTheFlagsMaskedAndTheOwnSegmentFilledIn) {
  DosRegisters in{0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, -1, -1, 0x1234};
  const DosRegisters before = in;
  std::int16_t interrupt = 0x10;  // no service of ours: the registers come back as loaded
  DosRegisters out = Filled(0);
  CallInterrupt(interrupt, in, out);
  EXPECT_EQ(interrupt, 0x10);
  EXPECT_TRUE(Same(in, before)) << "the input record is not changed";
  // Flags go in as -1, all sixteen bits, and come out as FFFFh & 0FD5h = 0FD5h. DS goes in as -1
  // and comes out as the data segment, while ES = 1234h is returned as it was.
  const DosRegisters expected{0x0101, 0x0202, 0x0303, 0x0404,        0x0505,
                              0x0606, 0x0707, 0x0FD5, DataSegment(), 0x1234};
  EXPECT_TRUE(Same(out, expected));

  // Each flag that the mask clears, one at a time.
  for (int bit = 0; bit < 16; ++bit) {
    SCOPED_TRACE(bit);
    // Bit 0, the carry, survives the mask and bit 1 does not. Bit 15 makes the int16_t negative,
    // which is why the result is compared as unsigned.
    in.flags = static_cast<std::int16_t>(1 << bit);
    CallInterrupt(interrupt, in, out);
    EXPECT_EQ(static_cast<std::uint16_t>(out.flags), (1u << bit) & 0x0FD5u);
  }
}

TEST(CallInterrupt, AnUnknownFunctionAnswersInvalidFunctionWithCarry) {
  // FF00h does not fit in an int16_t, so it needs the cast where the others can use braces.
  for (const std::int16_t ax : {std::int16_t{0x0000}, std::int16_t{0x3D02}, std::int16_t{0x5600},
                                static_cast<std::int16_t>(0xFF00)}) {
    SCOPED_TRACE(ax);
    DosRegisters in{ax, 7, 8, 9, 10, 11, 12, 0x0800, -1, -1};
    const DosRegisters out = Dos(in);
    EXPECT_EQ(out.ax, 1);
    EXPECT_EQ(out.flags, 0x0801) << "carry set, the overflow flag kept";
    EXPECT_EQ(out.bx, 7);
    EXPECT_EQ(out.cx, 8);
    EXPECT_EQ(out.dx, 9);
    EXPECT_EQ(out.ds, DataSegment());
  }
}

TEST(CallInterrupt, TheVersionIsDosFive) {
  DosRegisters in{};
  in.ax = 0x3000;
  const DosRegisters out = Dos(in);
  EXPECT_EQ(out.ax & 0xFF, 5) << "AL, the major version";
  EXPECT_EQ((out.ax >> 8) & 0xFF, 0) << "AH, the minor version";
}

TEST(CallInterrupt, GetDtaGivesBackThePairLastSet) {
  MapDrives("");
  DosRegisters get{};
  get.ax = 0x2F00;
  // Before any 1Ah: a default area of 128 bytes in the data segment.
  const DosRegisters first = Dos(get);
  EXPECT_EQ(first.es, DataSegment());
  EXPECT_NE(ResolveAddress(first.es, first.bx, 128), nullptr);

  // The pair is stored without asking whether a buffer lies there: 1234h:FFF0h comes back as
  // given. Only the segment -1 is replaced, by the data segment.
  for (const auto& [segment, offset] : std::vector<std::pair<std::int16_t, std::int16_t>>{
           {DataSegment(), 0x0400}, {0x1234, static_cast<std::int16_t>(0xFFF0)}, {-1, 0x0080}}) {
    SCOPED_TRACE(offset);
    DosRegisters set{};
    set.ax = 0x1A00;
    set.ds = segment;
    set.dx = offset;
    Dos(set);
    const DosRegisters out = Dos(get);
    EXPECT_EQ(out.es, segment == -1 ? DataSegment() : segment);
    EXPECT_EQ(out.bx, offset);
  }
}

TEST(CallInterrupt, FindFirstReportsThroughAxAndTheCarryFlag) {
  TempDir dir;
  dir.WriteFile("A.GIF", "x");
  MapDrives("D=" + dir.path());
  // A search puts what it finds in the transfer area, so a registered area has to be set through
  // 1Ah before the first 4Eh.
  TransferArea area;
  DosRegisters set{};
  set.ax = 0x1A00;
  set.ds = DataSegment();
  set.dx = area.offset;
  Dos(set);
  // 18 means that the directory exists but nothing in it matches; 3 means that the directory
  // itself is missing.
  for (const auto& [spec, ax] : std::vector<std::pair<std::string, std::int16_t>>{
           {"D:\\A.GIF", 0}, {"D:\\*.TXT", 18}, {"D:\\NONE\\*.*", 3}}) {
    SCOPED_TRACE(spec);
    // DOS reads the path up to a zero byte, so the terminator is made part of the text and is
    // counted in the registered size.
    std::string text = spec + '\0';
    RegisteredBuffer specAddress(text.data(), text.size());
    DosRegisters in{};
    in.ax = 0x4E00;
    in.dx = specAddress.offset();
    in.ds = -1;
    // The carry goes in as the opposite of what must come out, set for the success and clear for
    // the failures, so a call that leaves the flag alone fails every row.
    in.flags = ax == 0 ? kCarryFlag : 0;
    const DosRegisters out = Dos(in);
    EXPECT_EQ(out.ax, ax);
    EXPECT_EQ(out.flags & kCarryFlag, ax == 0 ? 0 : kCarryFlag);
  }
}

TEST(CallInterrupt, FreeDiskSpaceFollowsTheDrivesFileSystem) {
  TempDir dir;
  MapDrives("D=" + dir.path());
  struct statvfs host {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &host), 0);
  // Both block counts are in units of f_frsize, and f_bavail counts the blocks that an
  // unprivileged user may take.
  const DiskGeometry expected = DiskGeometryOf(static_cast<std::uint64_t>(host.f_blocks) * host.f_frsize,
                                               static_cast<std::uint64_t>(host.f_bavail) * host.f_frsize);
  for (const std::int16_t drive : {std::int16_t{4}, std::int16_t{0}}) {  // D:, and C: (root) by default
    SCOPED_TRACE(drive);
    DosRegisters in{};
    in.ax = 0x3600;
    in.dx = drive;
    const DosRegisters out = Dos(in);
    // AX = -1 is the answer for a missing drive, and the other registers would then hold no
    // geometry to check.
    ASSERT_NE(out.ax, -1);
    EXPECT_EQ(out.cx, 512);
    const auto sectorsPerCluster = static_cast<std::uint16_t>(out.ax);
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8.
    EXPECT_TRUE(sectorsPerCluster >= 1 && sectorsPerCluster <= 64 &&
                (sectorsPerCluster & (sectorsPerCluster - 1)) == 0);
    if (drive == 4) {
      EXPECT_EQ(sectorsPerCluster, expected.sectorsPerCluster);
      // Cluster counts can pass 32767, so the registers are read as unsigned.
      EXPECT_EQ(static_cast<std::uint16_t>(out.dx), expected.totalClusters);
      // The free space of a live disk moves a little between two questions.
      EXPECT_NEAR(static_cast<std::uint16_t>(out.bx), expected.freeClusters, 256);
    }
  }
}

TEST(CallInterrupt, FreeDiskSpaceOfADriveThatDoesNotExistIsAllOnesInAx) {
  TempDir dir;
  MapDrives("D=" + dir.path());
  // Drives count from 1 for A:, so these are A:, E: and Z:, then two numbers past the alphabet.
  // Only C: and D: exist here.
  for (const std::int16_t drive :
       {std::int16_t{1}, std::int16_t{5}, std::int16_t{26}, std::int16_t{27}, std::int16_t{0xFF}}) {
    SCOPED_TRACE(drive);
    DosRegisters in{};
    in.ax = 0x3600;
    in.bx = 0x1111;
    in.cx = 0x2222;
    in.dx = drive;
    const DosRegisters out = Dos(in);
    EXPECT_EQ(out.ax, -1);
    // The failure is told through AX alone: the other registers keep what the caller loaded, where
    // a success overwrites them.
    EXPECT_EQ(out.bx, 0x1111);
    EXPECT_EQ(out.cx, 0x2222);
    EXPECT_EQ(out.dx, drive);
  }
}

}  // namespace
