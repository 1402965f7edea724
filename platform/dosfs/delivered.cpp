#include "platform/dosfs/delivered.h"

#include "platform/dosfs/delivered_state.h"

DeliveredState LastDelivered;

namespace {

DeliveredState& last = LastDelivered;

}  // namespace

void NoteDelivered(TableId directory, std::uint32_t entry, const HostFileInfo& info) {
  last = DeliveredState{true, directory, entry, info};
}

void DeliveryStarted() { last.described = false; }

bool TakeDelivered(TableId directory, std::uint32_t entry, HostFileInfo& info) {
  if (!last.described || last.directory != directory || last.entry != entry) return false;
  info = last.info;
  last.described = false;
  return true;
}

std::uint32_t DeliveredEntryNamed(TableId directory, std::string_view part) {
  if (last.directory != directory || last.entry == kNoEntry) return kNoEntry;
  const DirEntry& entry = TableOf(directory).entries[last.entry];
  // DOS names hold no letter a to z, so a part equal to one needs no
  // folding: LookupPart would find this entry by it first.
  if (entry.gone || DosNameOf(entry) != part) return kNoEntry;
  return last.entry;
}
