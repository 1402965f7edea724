/*
 * Clears the global search state that would otherwise carry over between runs in one process.
 */
#include "platform/dosfs/dos_search_testing.h"

#include "platform/dosfs/cache_warmup.h"
#include "platform/dosfs/delivered_state.h"
#include "platform/dosfs/dos_search_state.h"

void ResetSearches() {
  WarmupEnd();
  Searches.snapshots.clear();
  LastDelivered = DeliveredState{};
}
