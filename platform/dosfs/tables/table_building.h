// Directory tables made and kept up to date from listings, their entries
// named (platform/dosfs/tables/alias_assignment.h): the table (platform/dosfs/tables/dir_table.h)
// below, the naming beside it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dosfs/tables/dir_table.h"
#include "platform/host/host_fs.h"

// Builds `table` afresh from `listing`, taking over its names. DOS names
// follow AssignDosNames.
void BuildTable(DirTable& table, HostListing&& listing);

// Brings `table` up to date with a new listing of its directory: entries
// that are listed again stay as they are (a gone one comes back under its
// old DOS name when that is still free), entries no longer listed are
// marked gone, and new ones are added and named after the existing ones.
void MergeListing(DirTable& table, const HostListing& listing);

// Brings `table` up to date with one name that appeared in its directory,
// as a watch told of it: an entry there already stays as it is, a gone one
// comes back under its old DOS name when that is still free, and any other
// name is added and named after the existing ones. False when the table
// showed the name already.
bool NoteArrival(DirTable& table, std::string_view hostName, HostKind kind);

// Brings `table` up to date with one name that left its directory: its
// entry is marked gone. False when the table showed no such name.
bool NoteDeparture(DirTable& table, std::string_view hostName);

// Adds an entry for a file that the program moved in, under `dosName`, or,
// when that is empty, under the name AssignDosNames gives it.
std::uint32_t AddEntry(DirTable& table, std::string_view hostName, HostKind kind, std::string_view dosName);
