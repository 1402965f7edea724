/*
 * Puts the DOS view's shared state back to its start for tests. With the address space reset, the
 * cleared flag makes DosTransferArea register its default area again.
 */
#include "platform/int21/dos_view_testing.h"

#include "platform/dosfs/dos_files.h"
#include "platform/dosfs/dos_paths_testing.h"
#include "platform/dosfs/dos_search_testing.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/tables/dir_cache_testing.h"
#include "platform/int21/address_space_testing.h"
#include "platform/int21/dos_view_state.h"

void ResetDosView() {
  DosCloseAll();
  DosDeclareFileUse(FileUse::ReadOnly);
  ResetSearches();
  ResetDosPaths();
  ResetDirCache();
  ResetAddressSpace();
  DosTransferAreaSet = false;
  LoadDrives();
}
