// The DOS view of one host directory: every entry with its host name and
// its DOS name, and the hash lookups that search, open and rename share.
//
// A table is built once from a listing and then kept for the run. Entries
// are never removed: an entry that leaves (moved away by the program, or
// deleted by another process) is marked gone, and its DOS name stays
// reserved, so that an alias handed out is never given to another file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/name_pool.h"
#include "platform/dosfs/tables/alias_counters.h"
#include "platform/dosfs/tables/name_index.h"
#include "platform/host/host_fs.h"

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
inline constexpr std::size_t kDosNameSize = 12;

struct DirEntry {
  std::uint32_t name = 0;  // the host name's handle in DirTable::names
  std::uint16_t nameLength = 0;
  std::uint8_t dosLength = 0;  // 0 until a DOS name is assigned
  HostKind kind = HostKind::Unresolved;
  bool hidden = false;  // the host name begins with a dot
  bool gone = false;
  char dosName[kDosNameSize] = {};  // upper case, NAME.EXT, no NUL
};

struct DirTable {
  NamePool names;
  std::vector<DirEntry> entries;
  NameIndex byDosName;           // every entry, gone ones included
  NameIndex byHostName;          // the entries whose case-folded host name is not their DOS name
  FamilyCounters aliasCounters;  // where the search for a free alias number stands
};

// The DOS name that a short name (IsShortName) shows, upper-cased into
// `out`: a short name fits in kDosNameSize bytes.
std::string_view FoldShortName(std::string_view shortName, char (&out)[kDosNameSize]);

// Takes over `listing`'s entries and names as the whole of `table`, no
// entry named yet, the indexes and alias counters empty.
void FillFromListing(DirTable& table, HostListing&& listing);

// Adds an entry, not named yet.
std::uint32_t AppendEntry(DirTable& table, std::string_view hostName, HostKind kind);

// Gives the entry `dosName` (upper case, NAME.EXT) and enters it into the
// indexes.
void NameEntry(DirTable& table, std::uint32_t entry, std::string_view dosName);

// NameEntry for a caller that has looked `dosName` up already:
// `dosNameHash` is its FoldedNameHash, so that the name is hashed once.
void NameEntry(DirTable& table, std::uint32_t entry, std::string_view dosName, std::uint32_t dosNameHash);

// NameEntry for a short name that stands as it is: `dosName` is the entry's
// host name upper-cased, so the DOS-name index alone finds the entry by
// either name, and the host name need not be compared with it.
void NameEntryAsItself(DirTable& table, std::uint32_t entry, std::string_view dosName,
                       std::uint32_t dosNameHash);

// Makes room in the indexes for an entry moved in, growing them by a
// factor rather than by one entry at a time.
void MakeRoomForArrival(DirTable& table);

// Enters the entry, whose DOS name is set, into the indexes, which grow as
// needed.
void IndexEntry(DirTable& table, std::uint32_t entry);

// Takes the entry out of the indexes and clears its DOS name.
void UnindexEntry(DirTable& table, std::uint32_t entry);

// Makes room in the indexes for `moreByDosName` and `moreByHostName`
// entries at once, so that naming many entries costs no step-wise growth.
void ReserveIndexes(DirTable& table, std::size_t moreByDosName, std::size_t moreByHostName);

// The entry that a path part names, letter case not mattering, among the
// entries that are not gone: first the entry whose DOS name is the part;
// then the entry whose whole host name is the part (the first in byte order
// when several are); then the entry whose DOS name is the part cut to 8.3.
// kNoEntry when none is.
std::uint32_t LookupPart(const DirTable& table, const Bytes& part);

// The entry, not gone, whose DOS name is `dosName` (upper case); kNoEntry
// when none is. `dosNameHash`, where given, is dosName's FoldedNameHash.
std::uint32_t FindShownDosName(const DirTable& table, std::string_view dosName);
std::uint32_t FindShownDosName(const DirTable& table, std::string_view dosName, std::uint32_t dosNameHash);

// True when an entry, gone ones included, holds `dosName` (upper case).
// `dosNameHash`, where given, is dosName's FoldedNameHash.
bool DosNameReserved(const DirTable& table, std::string_view dosName);
bool DosNameReserved(const DirTable& table, std::string_view dosName, std::uint32_t dosNameHash);

// The entry, not gone, that a file coming in under host name `hostName`
// would meet: one whose host name is `hostName` or differs from it only in
// letter case, or, when `hostName` is a valid short name (IsShortName), one
// that shows it as its DOS name. kNoEntry when none is. Unlike LookupPart,
// an alias that merely looks like a name of the file counts for nothing.
std::uint32_t FindArrivalClash(const DirTable& table, std::string_view hostName);

// The entry whose host name is exactly `hostName`, preferring one that is
// not gone; kNoEntry when none is.
std::uint32_t FindHostName(const DirTable& table, std::string_view hostName);

void MarkGone(DirTable& table, std::uint32_t entry);

// The entry's host name, ended by a NUL.
inline const char* HostNameOf(const DirTable& table, const DirEntry& entry) {
  return NameAt(table.names, entry.name);
}

inline std::string_view HostNameView(const DirTable& table, const DirEntry& entry) {
  return std::string_view(NameAt(table.names, entry.name), entry.nameLength);
}

inline std::string_view DosNameOf(const DirEntry& entry) {
  return std::string_view(entry.dosName, entry.dosLength);
}
