// For tests only: stand-ins for the standard streams inside the test
// process, at the host's read, write, writev and isatty entries
// (platform/host/host_calls.h). A stream with a stand-in is no terminal.
// A child forked by the test uses its real streams.
#pragma once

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
