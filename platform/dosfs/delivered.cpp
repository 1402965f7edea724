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

std::uint32_t DeliveredMatch(TableId& directory, std::string_view& dosName) {
  if (last.entry == kNoEntry) return kNoEntry;
  const DirEntry& entry = TableOf(last.directory).entries[last.entry];
  if (entry.gone) return kNoEntry;
  directory = last.directory;
  dosName = DosNameOf(entry);
  return last.entry;
}

std::uint32_t DeliveredEntryNamed(TableId directory, std::string_view part) {
  TableId where = kNoTable;
  std::string_view dosName;
  const std::uint32_t entry = DeliveredMatch(where, dosName);
  // DOS names hold no letter a to z, so a part equal to one needs no
  // folding: LookupPart would find this entry by it first.
  return entry != kNoEntry && where == directory && dosName == part ? entry : kNoEntry;
}
