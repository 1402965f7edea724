// The directory search of INT 21h functions 4Eh and 4Fh, over the
// directory tables.
//
// Find-first resolves the spec's directory and takes a snapshot of its
// matches: with a wildcard in the last part, every entry whose DOS name
// matches it (WildcardMatch, the part cut to 8.3), in ascending byte order
// of DOS names; without one, the entry that an open of that name would
// reach (LookupPart). The search attribute decides which entries count:
// regular files (links to them included) always; directories only with 10h,
// shown with attribute 10h; hidden entries (host names beginning with a
// dot) only with 02h; FIFOs, sockets, devices and dangling links never.
// Each match is checked on the host when it is delivered (a stat relative
// to the directory's descriptor): one that has gone, moved away by the
// program itself or deleted by another process, is skipped.
//
// The search state lives in the 21 reserved bytes of the transfer area. Two
// transfer areas thus hold two independent searches, and a copy of a
// transfer area continues where the original stood. At most
// kMaxSnapshots snapshots are kept; starting one more lets go of the least
// recently used, and a find-next on a transfer area whose snapshot was let
// go, or that holds no search state at all, answers kDosNoMoreFiles.
//
// Results: 0 with the find record written (platform/dosfs/dos_find_record.h);
// kDosFileNotFound when the spec has no wildcard and names no file that
// counts, or its last part breaks the rules of names (no file can have such
// a name), or it ends in a backslash; kDosPathNotFound when the drive does
// not exist or a directory on the way cannot be reached or its name breaks
// the rules of names; kDosNoMoreFiles when a wildcard matches nothing and
// at the end of a search; kDosInsufficientMemory when the memory for the
// directory's table or for the matches cannot be had (the search is not
// made; the caller names it to the user). A failed find-first leaves the
// transfer area holding no search
// state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/dosfs/names/dos_errors.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

inline constexpr std::size_t kMaxSnapshots = 32;

// Function 4Eh: `record` is the transfer area (at least 43 bytes), `spec`
// the spec without its NUL.
DosFailure SearchFirst(char* record, const Bytes& spec, std::uint16_t attribute);

// Function 4Fh on the transfer area `record`.
DosFailure SearchNext(char* record);

// Each match delivered is noted for the open or move that follows it
// (platform/dosfs/delivered.h).
