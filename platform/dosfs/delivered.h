// The match that a directory search delivered last, handed on to the open
// and the move of the same file that follow it in the scan: the search
// notes it, the open and the move look at it. Neither side includes the
// other.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

// The search has delivered `entry` of `directory`, which the host has just
// described as `info`.
void NoteDelivered(TableId directory, std::uint32_t entry, const HostFileInfo& info);

// The search is delivering again: what the host said of the last match no
// longer holds (the match itself stays known to DeliveredEntryNamed).
void DeliveryStarted();

// What the host answered for the match delivered last, once: true when
// `entry` of `directory` is that match. The open that follows a find in the
// scan takes this as what the file was a moment before, instead of asking
// the host again; it opens the file itself, at its own step.
bool TakeDelivered(TableId directory, std::uint32_t entry, HostFileInfo& info);

// The match delivered last (its description taken or not), when it is not
// gone: its entry, with `directory` and `dosName` receiving where it is and
// its DOS name (valid until the table changes); kNoEntry otherwise.
std::uint32_t DeliveredMatch(TableId& directory, std::string_view& dosName);

// The match delivered last (its description taken or not), when it is an
// entry of `directory`, not gone, whose DOS name is `part` exactly;
// kNoEntry otherwise. LookupPart would find that entry by its DOS name
// first, as no other entry shows that name, so the open or the move of the
// file just found need not look its name up again.
std::uint32_t DeliveredEntryNamed(TableId directory, std::string_view part);
