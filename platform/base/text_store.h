// The store for texts is the host's memory, as each text reserves its room
// (ReserveTextStore, platform/base/bytes.h). Only the text store's testing
// library (platform/fault_seam_testing.h), which the program does not link,
// puts a smaller or failing store in its place.
#pragma once

#include <cstddef>

// Called with the size of each text before the text is made, when set: it
// raises run-time error 14 to refuse the text. Null in the program.
extern void (*TextStoreCheck)(std::size_t size);
