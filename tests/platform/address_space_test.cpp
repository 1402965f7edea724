// Segments and offsets that name the program's buffers.
#include "platform/int21/address_space.h"
#include "platform/int21/address_space_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The registry of buffers is shared by the whole process. Resetting it before a test gives an
// empty segment to count from, and resetting it afterwards leaves no entry pointing at a string
// that died with the test body.
struct AddressSpace : ::testing::Test {
  void SetUp() override { ResetAddressSpace(); }
  void TearDown() override { ResetAddressSpace(); }
};

TEST_F(AddressSpace, ABufferResolvesByItsOffsetInTheDataSegment) {
  std::string a(128, 'a');
  std::string b(43, 'b');
  const std::int16_t offsetA = RegisterBuffer(a.data(), a.size());
  const std::int16_t offsetB = RegisterBuffer(b.data(), b.size());
  EXPECT_NE(offsetA, offsetB);
  EXPECT_EQ(ResolveAddress(DataSegment(), offsetA, 128), a.data());
  // Segment -1 stands for the data segment, and a request may ask for less than the buffer holds.
  EXPECT_EQ(ResolveAddress(-1, offsetA, 43), a.data());
  EXPECT_EQ(ResolveAddress(DataSegment(), offsetB, 43), b.data());
  // Inside a buffer, with the rest of it.
  EXPECT_EQ(ResolveAddress(DataSegment(), static_cast<std::int16_t>(offsetA + 10), 118), a.data() + 10);
  // Starting 10 bytes in leaves 128 - 10 = 118.
  EXPECT_EQ(ResolvedSize(DataSegment(), static_cast<std::int16_t>(offsetA + 10)), 118u);
  EXPECT_EQ(ResolvedSize(DataSegment(), offsetB), 43u);
}

TEST_F(AddressSpace, WhatNoBufferHoldsResolvesToNothing) {
  std::string a(43, 'a');
  const std::int16_t offset = RegisterBuffer(a.data(), a.size());
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, 44), nullptr) << "more than the buffer holds";
  // One byte in, only 42 of the 43 bytes are left, so the request is one too long.
  EXPECT_EQ(ResolveAddress(DataSegment(), static_cast<std::int16_t>(offset + 1), 43), nullptr);
  EXPECT_EQ(ResolveAddress(static_cast<std::int16_t>(DataSegment() + 1), offset, 1), nullptr)
      << "another segment";
  // Offset 0 is the answer for a buffer that found no room, so it must never name one.
  EXPECT_EQ(ResolveAddress(DataSegment(), 0, 1), nullptr);
  EXPECT_EQ(ResolvedSize(DataSegment(), 0), 0u);
  ReleaseBuffer(offset);
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, 1), nullptr) << "released";
}

TEST_F(AddressSpace, RegisteringTheSameStartAgainKeepsItsOffset) {
  std::string a(128, 'a');
  std::string b(16, 'b');
  const std::int16_t offset = RegisterBuffer(a.data(), 64);
  RegisterBuffer(b.data(), b.size());
  // The entry grows from 64 to 128 bytes and keeps its offset, although another buffer was
  // registered in between.
  EXPECT_EQ(RegisterBuffer(a.data(), 128), offset);
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, 128), a.data());
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, 43), a.data());
}

TEST_F(AddressSpace, ReleasedRoomIsUsedAgainAndTheSegmentCannotOverflow) {
  std::vector<std::string> buffers(600, std::string(128, 'x'));
  std::vector<std::int16_t> offsets;
  for (std::string& buffer : buffers) offsets.push_back(RegisterBuffer(buffer.data(), buffer.size()));
  // The segment holds (65536 - 128) / 128 = 511 buffers of 128 bytes after
  // its first 128, which never resolve: the rest get 0.
  int placed = 0;
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    // Offsets above 32767 are negative as int16_t, so only 0 itself means "not placed"; a test for
    // > 0 would skip half the segment.
    if (offsets[i] == 0) continue;
    ++placed;
    EXPECT_EQ(ResolveAddress(DataSegment(), offsets[i], 128), buffers[i].data());
  }
  EXPECT_EQ(placed, 511);
  // The segment is full, so the hole left here is the only place the next buffer can go.
  ReleaseBuffer(offsets[5]);
  std::string again(100, 'y');
  EXPECT_EQ(RegisterBuffer(again.data(), again.size()), offsets[5]);
  EXPECT_EQ(ResolveAddress(DataSegment(), offsets[5], 100), again.data());
}

TEST_F(AddressSpace, ABufferLargerThanTheRoomResolvesAsFarAsItFits) {
  std::string huge(100000, 'h');
  const std::int16_t offset = RegisterBuffer(huge.data(), huge.size());
  ASSERT_NE(offset, 0);
  // 100000 bytes cannot fit in 64 KiB, so only the leading part is addressable, and one byte more
  // than that must fail.
  const std::size_t room = ResolvedSize(DataSegment(), offset);
  EXPECT_GT(room, 60000u);
  EXPECT_LT(room, 65536u);
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, room), huge.data());
  EXPECT_EQ(ResolveAddress(DataSegment(), offset, room + 1), nullptr);
}

}  // namespace
