// Every directory table of the run, one per host directory, and the
// directory descriptors through which the DOS view reaches the files.
//
// A table is read when a path first leads into its directory, and kept for
// the run. Two paths to one host directory (two drive letters, or a link)
// share its table: tables are found by the directory's device and inode.
// At most kMaxOpenDirectories descriptors stay open; the least recently used
// is let go and opened again by its host path when it is needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosfs/names/dos_errors.h"
#include "platform/dosfs/tables/dir_table.h"
#include "platform/dosfs/tables/table_id.h"

inline constexpr std::size_t kMaxOpenDirectories = 24;

// The table of the directory at absolute host path `hostPath` (a drive's
// root).
DosFailure RootTable(const std::string& hostPath, TableId& table);

// The table of the directory that entry `entry` of table `parent` names
// (a directory, or a link to one); 3 when it names anything else.
DosFailure ChildTable(TableId parent, std::uint32_t entry, TableId& child);

DirTable& TableOf(TableId table);

// The host path of the table's directory.
const std::string& TableHostPath(TableId table);

// The table's directory descriptor, opened again when it was let go;
// negative (an errno) when that fails.
int DirectoryFd(TableId table);

// What RereadIfChanged found.
enum class DirectoryCheck {
  Unchanged,   // not modified since the table last saw it
  Reread,      // modified, read again and merged into the table
  ReadFailed,  // it could not be asked or read: the table is as it was, to be read again next time
};

// Reads the directory again and merges the listing into its table when the
// directory was modified since the table last saw it.
DirectoryCheck RereadIfChanged(TableId table);

// From now on every directory is watched from before its next listing, on a
// file system where a watch sees every change (platform/host/dir_watch.h).
// Until then none is: the end of a watch instance keeps the program's end
// waiting for milliseconds, so a run that follows no directory makes none.
// To be called before the path to a directory that is to be followed is
// resolved, so that a table made on the way is watched from its listing.
void BeginWatches();

// From now on the directory's changes are learnt from its watch, where there
// is one (BeginWatches; a directory listed before the watches began is read
// whole again at its next check, watched from before that listing). A check
// for changes then applies what the watch told to the table instead of
// listing the directory whole; where the host dropped changes or the watch
// ended, the directory is listed whole again. A
// directory that is not followed ends its watch at its first change, and a
// followed one whose watch told of nothing but the program's own changes
// for a while goes back to its modification time, to be watched again from
// the next whole listing. For a directory whose changes by other processes
// are to be followed closely, such as one that files are moved into.
void FollowChanges(TableId table);

// Takes the directory's present modification time as seen, after the
// program changed the directory itself and updated the table in place.
void NoteOwnChange(TableId table);

// Notes that the program changed the directory and updated the table in
// place, without asking for its modification time: the next check for
// changes reads the directory again whatever that time is, and
// NoteOwnChange waits for that read. Cheaper than NoteOwnChange for a
// directory in which no name is likely to be looked up in vain soon, such
// as the one a scan moves its files out of.
void NoteOwnChangeUnseen(TableId table);
