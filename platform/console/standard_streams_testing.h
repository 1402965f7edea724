// For tests only: stand-ins for the standard streams inside the test
// process, at the host's read, preadv2, write, writev and isatty entries
// (platform/host/host_calls.h). A stream with a stand-in is no terminal.
// A child forked by the test uses its real streams.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <string>

// Standard output or standard error (1 or 2): from now on its writes are
// kept in a text that starts empty (Keep), or taken and dropped (Drop).
enum class Written { Keep, Drop };
void StandInForOutput(int fd, Written written);

// What the writes to `fd` kept.
const std::string& WrittenTo(int fd);

// Standard input: from now on each read takes the next bytes of `input`;
// at its end a read gives 0, as at the end of a file.
void StandInForInput(const std::string& input);

// Called before each read of the stand-in for standard input, when set.
extern void (*BeforeStandInRead)();

// The preadv2 entry of the stand-ins: a read of standard input, one that
// must not wait too, takes from its stand-in; any other read is the host's.
// The planted faults (platform/fault_seam_testing.h) replace the same entry
// and pass their reads on to this one, so that the two share it.
ssize_t StandInPreadv2(int fd, const iovec* parts, int count, off_t offset, int flags);
