// What a test compares of a terminal before and after a run shares it: the
// terminal's mode, and the state of its open file that a program taking
// keys from it may change.
#pragma once

#include <fcntl.h>
#include <termios.h>

#include <ostream>

// Whether two modes have the same flags and the same control characters.
bool SameMode(const termios& one, const termios& other);

// The mode of the terminal on `fd` (all zero when it has none).
termios ModeOf(int fd);

// What a keyboard may change on a terminal's open file, which a run shares
// with the test's descriptor of the terminal (as a shell would).
struct OpenFileState {
  int async = 0;  // the O_ASYNC flag
  f_owner_ex owner{};
  int signal = 0;
};

OpenFileState OpenFileStateOf(int fd);

bool operator==(const OpenFileState& one, const OpenFileState& other);

// For GoogleTest's messages.
void PrintTo(const OpenFileState& state, std::ostream* out);
