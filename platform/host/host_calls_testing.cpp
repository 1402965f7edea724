/*
 * Undoes replaced entries by copying the whole constant table at once.
 */
#include "platform/host/host_calls_testing.h"

void RestoreHostCalls() { HostCallTable = HostOwnCalls; }
