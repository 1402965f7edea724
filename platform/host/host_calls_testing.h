// For tests only: entries of the host's system-call table
// (platform/host/host_calls.h) put in the place of the host's own.
//
// A test assigns an entry of HostCallTable directly; a replacement that only
// changes some calls passes the others on to HostOwnCalls.
#pragma once

#include "platform/host/host_calls.h"

// Every entry back to the host's own.
void RestoreHostCalls();
