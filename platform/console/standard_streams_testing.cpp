#include "platform/console/standard_streams_testing.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/host/host_calls.h"

void (*BeforeStandInRead)() = nullptr;

namespace {

struct StandIn {
  pid_t process = 0;  // the process it stands in for; none until set
  Written written = Written::Keep;
  std::string text;  // what was written, or what is left to read
};

std::array<StandIn, 3> standIns;

StandIn* StandInFor(int fd) {
  if (fd < 0 || fd > 2) return nullptr;
  StandIn& standIn = standIns[static_cast<std::size_t>(fd)];
  // A forked child inherits the array but has another process id, so its calls reach the real
  // descriptors.
  return standIn.process == getpid() ? &standIn : nullptr;
}

ssize_t StandInWrite(int fd, const void* buffer, size_t count) {
  StandIn* standIn = fd == STDIN_FILENO ? nullptr : StandInFor(fd);
  if (standIn == nullptr) return HostOwnCalls.write(fd, buffer, count);
  if (standIn->written == Written::Keep) standIn->text.append(static_cast<const char*>(buffer), count);
  // Dropped bytes are reported as written too, so the caller sees a complete write and does not
  // retry.
  return static_cast<ssize_t>(count);
}

ssize_t StandInWritev(int fd, const iovec* parts, int count) {
  StandIn* standIn = fd == STDIN_FILENO ? nullptr : StandInFor(fd);
  if (standIn == nullptr) return HostOwnCalls.writev(fd, parts, count);
  ssize_t written = 0;
  for (int i = 0; i < count; ++i) {
    const auto* bytes = static_cast<const char*>(parts[i].iov_base);
    if (standIn->written == Written::Keep) standIn->text.append(bytes, parts[i].iov_len);
    written += static_cast<ssize_t>(parts[i].iov_len);
  }
  return written;
}

ssize_t StandInRead(int fd, void* buffer, size_t count) {
  StandIn* standIn = fd == STDIN_FILENO ? StandInFor(fd) : nullptr;
  if (standIn == nullptr) return HostOwnCalls.read(fd, buffer, count);
  // Runs before the remaining text is measured, so input set by the hook is seen by this same
  // read.
  if (BeforeStandInRead != nullptr) BeforeStandInRead();
  // With "abc" left and a count of 2, this read gives "ab" and the next gives "c"; after that the
  // result is 0, which a reader takes as the end of input.
  const std::size_t taken = std::min(count, standIn->text.size());
  std::memcpy(buffer, standIn->text.data(), taken);
  standIn->text.erase(0, taken);
  return static_cast<ssize_t>(taken);
}

}  // namespace

ssize_t StandInPreadv2(int fd, const iovec* parts, int count, off_t offset, int flags) {
  StandIn* standIn = fd == STDIN_FILENO ? StandInFor(fd) : nullptr;
  if (standIn == nullptr) return HostOwnCalls.preadv2(fd, parts, count, offset, flags);
  if (BeforeStandInRead != nullptr) BeforeStandInRead();
  // A stand-in never makes a read wait: what is left is there at once.
  ssize_t taken = 0;
  for (int i = 0; i < count && !standIn->text.empty(); ++i) {
    // Fills the parts in order: "abc" into parts of 1 and 4 bytes puts "a" in the first and "bc"
    // in the second, and returns 3.
    const std::size_t part = std::min(parts[i].iov_len, standIn->text.size());
    std::memcpy(parts[i].iov_base, standIn->text.data(), part);
    standIn->text.erase(0, part);
    taken += static_cast<ssize_t>(part);
  }
  return taken;
}

namespace {

int StandInIsatty(int fd) { return StandInFor(fd) != nullptr ? 0 : HostOwnCalls.isatty(fd); }

// The descriptor must be 0, 1 or 2, since it indexes the array unchecked.
StandIn& Take(int fd) {
  HostCallTable.read = StandInRead;
  // The planted faults' entry, when they are armed, passes on to this one.
  if (HostCallTable.preadv2 == HostOwnCalls.preadv2) HostCallTable.preadv2 = StandInPreadv2;
  HostCallTable.write = StandInWrite;
  HostCallTable.writev = StandInWritev;
  HostCallTable.isatty = StandInIsatty;
  StandIn& standIn = standIns[static_cast<std::size_t>(fd)];
  // Starts afresh, so text from an earlier use of this descriptor is gone.
  standIn = StandIn{};
  standIn.process = getpid();
  return standIn;
}

}  // namespace

void StandInForOutput(int fd, Written written) { Take(fd).written = written; }

// The reference is to the live text: later writes show in it, and taking the descriptor again
// empties it.
const std::string& WrittenTo(int fd) { return standIns[static_cast<std::size_t>(fd)].text; }

void StandInForInput(const std::string& input) { Take(STDIN_FILENO).text = input; }
