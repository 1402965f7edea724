/*
 * Keeps a directory table in step with the host: built whole, merged with a new listing, or
 * changed by one name at a time. Names that leave are marked gone, not erased here, so that a
 * returning file can get its old DOS name back. New entries are appended first and named
 * afterwards, starting from the first new id.
 */
#include "platform/dosfs/tables/table_building.h"

#include <vector>

#include "platform/dosfs/tables/alias_assignment.h"

void BuildTable(DirTable& table, HostListing&& listing) {
  FillFromListing(table, std::move(listing));
  AssignDosNames(table, 0);
}

void MergeListing(DirTable& table, const HostListing& listing) {
  // Ids below firstNew were in the table before this call. With 3 entries, a listing of entries 0
  // and 2 and one new name appends id 3, marks entry 1 gone and names from id 3.
  const std::uint32_t firstNew = static_cast<std::uint32_t>(table.entries.size());
  std::vector<bool> listed(firstNew, false);
  const std::size_t count = listing.handles.size();
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = NameAt(listing.names, listing.handles[i]);
    const std::string_view hostName(name);
    const std::uint32_t id = FindHostName(table, hostName);
    if (id != kNoEntry && id < firstNew && !listed[id]) {
      DirEntry& entry = table.entries[id];
      // A name that came back while another file took its DOS name is
      // named again like a new entry.
      if (!entry.gone || FindShownDosName(table, DosNameOf(entry)) == kNoEntry) {
        listed[id] = true;
        entry.gone = false;
        entry.kind = listing.kinds[i];
        continue;
      }
    }
    // An id of firstNew or more was appended earlier in this loop, so its name is not added again.
    if (id == kNoEntry || id < firstNew) AppendEntry(table, hostName, listing.kinds[i]);
  }
  for (std::uint32_t id = 0; id < firstNew; ++id) {
    if (!listed[id]) table.entries[id].gone = true;
  }
  AssignDosNames(table, firstNew);
}

std::uint32_t AddEntry(DirTable& table, std::string_view hostName, HostKind kind, std::string_view dosName) {
  const std::uint32_t id = AppendEntry(table, hostName, kind);
  if (dosName.empty()) {
    MakeRoomForArrival(table);
    AssignDosNames(table, id);
    return id;
  }
  NameEntry(table, id, dosName);
  return id;
}

bool NoteArrival(DirTable& table, std::string_view hostName, HostKind kind) {
  const std::uint32_t id = FindHostName(table, hostName);
  if (id != kNoEntry) {
    DirEntry& entry = table.entries[id];
    if (!entry.gone) return false;
    if (FindShownDosName(table, DosNameOf(entry)) == kNoEntry) {
      entry.gone = false;
      entry.kind = kind;
      return true;
    }
  }
  // A gone entry whose DOS name is taken stays gone, and the name gets a second entry.
  AddEntry(table, hostName, kind, "");
  return true;
}

bool NoteDeparture(DirTable& table, std::string_view hostName) {
  const std::uint32_t id = FindHostName(table, hostName);
  if (id == kNoEntry || table.entries[id].gone) return false;
  MarkGone(table, id);
  return true;
}
