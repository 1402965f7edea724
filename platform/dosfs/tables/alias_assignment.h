// The DOS names of a directory table's new entries: short names as they
// stand, aliases for the rest.
#pragma once

#include <cstdint>

#include "platform/dosfs/tables/dir_table.h"

// Gives DOS names to the entries from `firstNew` on and enters them into
// the table's indexes. First every valid short name (IsShortName) that no
// entry shows yet stands, upper-cased; of two names that differ only in
// letter case the one first in byte order keeps its name. Then each
// remaining entry, in byte order of host names, gets the alias
// (AliasStemOf, AliasName) with the smallest number that no entry of the
// table holds or has held; a counter per family of aliases (the cut base,
// the extension and the digit count that the aliases of several stems may
// share), kept with the table (DirTable::aliasCounters), remembers where the last search for a free number
// ended. Naming n entries so costs O(n) for the short names (no sort) and O(m log m) for the m aliases,
// however many share a stem or a family; each number found taken is passed over once.
void AssignDosNames(DirTable& table, std::uint32_t firstNew);
