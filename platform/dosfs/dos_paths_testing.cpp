/*
 * Empties the process-wide cache of resolved directories.
 */
#include "platform/dosfs/dos_paths_testing.h"

#include "platform/dosfs/dos_paths_state.h"

// Clock and lastUse stamps restart together.
void ResetDosPaths() { KnownDirectories = DosPathsState{}; }
