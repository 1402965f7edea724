/*
 * Hands out 16-bit offsets for buffers and turns them back into pointers by searching one list of
 * regions, which is shared through OwnAddressSpace. Registering places a region in a gap between
 * its neighbours, and lookups then check an address against the region's usable size, not its
 * footprint. The list stays sorted by start and its regions never overlap; placement relies on
 * both.
 */
#include "platform/int21/address_space.h"

#include <algorithm>
#include <vector>

#include "platform/int21/address_space_state.h"

AddressSpaceState OwnAddressSpace;

namespace {

constexpr std::int16_t kDataSegment = 0x2000;
// Below this the segment holds nothing of ours, as the start of a DOS
// program's segment holds its prefix: offset 0 never resolves.
constexpr std::uint32_t kFirstOffset = 0x80;
constexpr std::uint32_t kSegmentEnd = 0x10000;
constexpr std::uint32_t kGranule = 16;
// Room kept for every buffer, so that one registered again a little larger
// (up to a transfer area's 128 bytes) still fits where it is.
constexpr std::uint32_t kLeastFootprint = 128;

using Region = AddressSpaceState::Region;

std::vector<Region>& regions = OwnAddressSpace.regions;  // in order of their start

// Offsets from 0x8000 up arrive as negative numbers; going through uint16_t brings them back to 0
// to 0xFFFF.
std::uint32_t Offset(std::int16_t offset) { return static_cast<std::uint16_t>(offset); }

// Rounds up to whole granules: 20 bytes take 128, 130 bytes take 144.
std::uint32_t Footprint(std::size_t size) {
  const std::size_t rounded =
      (std::max<std::size_t>(size, kLeastFootprint) + kGranule - 1) / kGranule * kGranule;
  return static_cast<std::uint32_t>(std::min<std::size_t>(rounded, kSegmentEnd));
}

std::uint32_t RoomAfter(std::size_t index) {
  return index + 1 < regions.size() ? regions[index + 1].start : kSegmentEnd;
}

bool InOurSegment(std::int16_t segment) { return segment == -1 || segment == kDataSegment; }

const Region* RegionHolding(std::uint32_t offset) {
  for (const Region& region : regions) {
    if (offset >= region.start && offset < region.start + region.size) return &region;
  }
  return nullptr;
}

}  // namespace

std::int16_t DataSegment() { return kDataSegment; }

std::int16_t RegisterBuffer(char* data, std::size_t size) {
  for (std::size_t i = 0; i < regions.size(); ++i) {
    Region& region = regions[i];
    if (region.data != data) continue;
    // The region cannot move, since its offset is already in use, so growth stops at the next
    // region's start.
    const std::uint32_t room = RoomAfter(i) - region.start;
    region.footprint = std::min(Footprint(size), room);
    region.size = static_cast<std::uint32_t>(std::min<std::size_t>(size, room));
    return static_cast<std::int16_t>(region.start);
  }
  // The first gap that takes the whole buffer, else the largest gap.
  const std::uint32_t wanted = Footprint(size);
  std::uint32_t bestStart = 0;
  std::uint32_t bestRoom = 0;
  std::size_t bestIndex = 0;
  std::uint32_t gapStart = kFirstOffset;
  // One pass more than there are regions, so that the gap behind the last one is tried too.
  for (std::size_t i = 0; i <= regions.size(); ++i) {
    const std::uint32_t gapEnd = i < regions.size() ? regions[i].start : kSegmentEnd;
    const std::uint32_t room = gapEnd > gapStart ? gapEnd - gapStart : 0;
    if (room > bestRoom) {
      bestStart = gapStart;
      bestRoom = room;
      bestIndex = i;
      if (room >= wanted) break;
    }
    if (i < regions.size()) gapStart = regions[i].start + regions[i].footprint;
  }
  if (bestRoom == 0) return 0;
  const Region region{data, bestStart, static_cast<std::uint32_t>(std::min<std::size_t>(size, bestRoom)),
                      std::min(wanted, bestRoom)};
  // Inserting at the gap's index keeps the list sorted, which RoomAfter and the gap search need.
  regions.insert(regions.begin() + static_cast<std::ptrdiff_t>(bestIndex), region);
  return static_cast<std::int16_t>(bestStart);
}

void ReleaseBuffer(std::int16_t offset) {
  const std::uint32_t start = Offset(offset);
  // Offset 0 from a failed registration matches nothing here, because every region starts at 0x80
  // or later.
  std::erase_if(regions, [&](const Region& region) { return region.start == start; });
}

char* ResolveAddress(std::int16_t segment, std::int16_t offset, std::size_t size) {
  if (!InOurSegment(segment)) return nullptr;
  const std::uint32_t at = Offset(offset);
  const Region* region = RegionHolding(at);
  // The whole range must lie in one region: 20 bytes registered at 0x80 resolve 4 bytes at 0x90,
  // but not 5.
  if (region == nullptr || at - region->start + size > region->size) return nullptr;
  return region->data + (at - region->start);
}

std::size_t ResolvedSize(std::int16_t segment, std::int16_t offset) {
  if (!InOurSegment(segment)) return 0;
  const std::uint32_t at = Offset(offset);
  const Region* region = RegionHolding(at);
  return region == nullptr ? 0 : region->size - (at - region->start);
}
