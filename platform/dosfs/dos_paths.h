// DOS paths resolved through the directory tables: the drive, the rules of
// names, the current directory, and the walk from the drive's root to the
// directory that holds the last part.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/dosfs/names/dos_errors.h"
#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/dir_cache.h"

struct ResolvedPath {
  char drive = 0;                // the drive letter, the default one filled in
  TableId directory = kNoTable;  // the directory that holds the last part
  Bytes lastPart;                // the last part as written
  bool namesRoot = false;        // the path names the drive's root itself (no last part)
};

// Resolves everything of `path` but its last part. Fails with the invalid
// name code (kDosInvalidName) for a path that breaks the rules of names for
// `use` (including .. above the root and more than 129 characters once made
// absolute), 15 for a drive that does not exist, and 3 (or what the host
// answered) for a directory on the way that cannot be reached or whose
// name holds a wildcard.
DosFailure ResolveDirectory(const Bytes& path, NameUse use, ResolvedPath& resolved);

// ResolveDirectory for a path already found to keep the rules of names.
DosFailure ResolveCheckedDirectory(const Bytes& path, ResolvedPath& resolved);

// The entry that `part` names in the directory (LookupPart); when none does
// and the directory changed since it was read, it is read again once and
// the part looked up again. kNoEntry when none does.
std::uint32_t LookupInDirectory(TableId directory, const Bytes& part);

// Resolves `path` (NameUse::OpenOrRename) down to the entry its last part
// names, `entry` of `directory`: 2 when there is none, 5 when the path names
// the drive's root.
DosFailure ResolveEntry(const Bytes& path, TableId& directory, std::uint32_t& entry);

// ResolveEntry for a path already found to keep the rules of names.
DosFailure ResolveCheckedEntry(const Bytes& path, ResolvedPath& resolved, std::uint32_t& entry);
