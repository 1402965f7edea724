/*
 * Captures a terminal's mode and its open file's signal settings from a descriptor, so that two
 * snapshots can be compared field by field.
 */
#include "tests/support/terminal_state.h"

bool SameMode(const termios& one, const termios& other) {
  if (one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag || one.c_cflag != other.c_cflag ||
      one.c_lflag != other.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (one.c_cc[i] != other.c_cc[i]) return false;
  }
  return true;
}

termios ModeOf(int fd) {
  // Zeroed first, since a failed tcgetattr leaves it unfilled.
  termios mode{};
  tcgetattr(fd, &mode);
  return mode;
}

OpenFileState OpenFileStateOf(int fd) {
  OpenFileState state;
  state.async = fcntl(fd, F_GETFL) & O_ASYNC;
  // Gives the owner's kind besides its id, so process 12 and process group 12 compare unequal.
  fcntl(fd, F_GETOWN_EX, &state.owner);
  // 0 stands for the default, SIGIO.
  state.signal = fcntl(fd, F_GETSIG);
  return state;
}

bool operator==(const OpenFileState& one, const OpenFileState& other) {
  return one.async == other.async && one.owner.type == other.owner.type && one.owner.pid == other.owner.pid &&
         one.signal == other.signal;
}

void PrintTo(const OpenFileState& state, std::ostream* out) {
  *out << "O_ASYNC " << (state.async != 0) << ", owner " << state.owner.type << ":" << state.owner.pid
       << ", signal " << state.signal;
}
