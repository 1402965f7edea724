/*
 * Returns the shared directory cache to its initial state, releasing host resources before the
 * tables.
 */
#include "platform/dosfs/tables/dir_cache_testing.h"

#include "platform/dosfs/tables/dir_cache_state.h"
#include "platform/host/dir_watch.h"
#include "platform/host/host_fs.h"

void ResetDirCache() {
  DirCacheState& cache = DirectoryCache;
  // The descriptor numbers live in the tables, so they are closed before `directories` is cleared.
  for (const TableId table : cache.withOpenFd) HostClose(cache.directories[table]->fd);
  cache.withOpenFd.clear();
  HostEndWatches();
  cache.byWatch.clear();
  cache.children.clear();
  cache.rootsByPath.clear();
  cache.byIdentity.clear();
  cache.directories.clear();
  cache.useClock = 0;
  cache.watchesBegun = false;
}
