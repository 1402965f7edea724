// The process's command tail and environment, as the program reads them.
#pragma once

#include <vector>

#include "platform/base/bytes.h"

// Rebuilds the DOS command tail from the program's arguments (argv[1] on),
// joined by single blanks, and reads it by ReadCommandTail. Kept for
// CommandTail.
void SetCommandArguments(int argc, const char* const* argv);

// The command tail as the program sees it: leading blanks (20h only)
// skipped, cut at the first CR or NUL, a to z upper-cased, nothing else
// changed. No length limit: a long host path is never cut.
Bytes ReadCommandTail(const Bytes& raw);

// The tail set by SetCommandArguments.
const Bytes& CommandTail();

// The same text before its letters were upper-cased: byte for byte the
// tail's length, so a word of the tail stands at the same place here. The
// hints for Linux users quote the user's own spelling from it.
const Bytes& TypedCommandTail();

// The program's arguments (argv[1] on) as SetCommandArguments got them.
const std::vector<Bytes>& CommandArguments();

// The value of the first environment entry that begins with `name` followed
// by "=", byte for byte; empty when there is none.
Bytes EnvironmentValue(const Bytes& name);
