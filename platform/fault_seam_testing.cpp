/*
 * Puts functions that fail on demand into the host call table and the testing hooks. Planting a
 * fault or a limit arms them all; each hooked operation then asks Fires whether its turn has come,
 * and one that is spared goes on to the real call. The faults, the text limit and the half-written
 * descriptor are state shared by the hooks until ClearFaults resets them and puts the host's calls
 * back.
 */
#include "platform/fault_seam_testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/base/clock_testing.h"
#include "platform/base/run_time_error.h"
#include "platform/base/text_store.h"
#include "platform/console/standard_streams_testing.h"
#include "platform/host/host_calls.h"

namespace {

// Listing must stay the last fault point: one added after it would index past the end of the
// array.
constexpr std::size_t kPointCount = static_cast<std::size_t>(FaultPoint::Listing) + 1;

struct Fault {
  bool planted = false;
  int skip = 0;
  int times = 0;
  int hostErrno = 0;
};

std::array<Fault, kPointCount> faults;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
std::size_t textStoreLimit = kNoLimit;
std::size_t pendingLimit = kNoLimit;
bool limitPending = false;
int limitSkip = 0;
FaultPoint limitArmedBy = FaultPoint::TextStore;
// The descriptor whose write took half its bytes: its next write finds the
// disk full.
int fullAfterHalf = -1;

Fault& FaultAt(FaultPoint point) { return faults[static_cast<std::size_t>(point)]; }

// True when the fault at `point` fires at this operation; counts the
// operation for a pending text store limit too.
bool Fires(FaultPoint point) {
  // Counted before the planted test, so a limit can wait on a point that has no fault. With
  // limitSkip 2 the first two operations only count down and the third sets the limit.
  if (limitPending && point == limitArmedBy && limitSkip-- == 0) {
    textStoreLimit = pendingLimit;
    limitPending = false;
  }
  Fault& fault = FaultAt(point);
  if (!fault.planted) return false;
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  // Only the flag is cleared when the last firing is used up; the errno stays in place for Fail,
  // which reads it after this returns.
  if (fault.times > 0 && --fault.times == 0) fault.planted = false;
  return true;
}

// The host call fails with the fault's errno.
template <typename Result>
Result Fail(FaultPoint point, Result failed) {
  errno = FaultAt(point).hostErrno;
  return failed;
}

void CheckText(std::size_t size) {
  // A text over the limit raises before Fires is asked, so it does not count as an operation for a
  // planted fault.
  if (size > textStoreLimit || Fires(FaultPoint::TextStore)) RaiseError(kErrOutOfStringSpace);
}

void BeforeClockReading() {
  if (Fires(FaultPoint::Clock)) RaiseError(kErrOutOfStringSpace);
}

void BeforeKeyRead() {
  if (Fires(FaultPoint::KeyPoll)) RaiseError(kErrOutOfStringSpace);
}

int FaultyOpenAt(int directoryFd, const char* name, int flags, mode_t mode) {
  if ((flags & O_DIRECTORY) == 0 && Fires(FaultPoint::Open)) return Fail(FaultPoint::Open, -1);
  return HostOwnCalls.openat(directoryFd, name, flags, mode);
}

int FaultyClose(int fd) {
  struct stat status {};
  // The kind of file has to be asked before the close, while the descriptor still refers to it.
  const bool file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // The real close comes first, so a planted failure reports an error without leaking the
  // descriptor.
  const int result = HostOwnCalls.close(fd);
  if (file && Fires(FaultPoint::Close)) return Fail(FaultPoint::Close, -1);
  return result;
}

ssize_t FaultyPread(int fd, void* buffer, size_t count, off_t offset) {
  if (Fires(FaultPoint::Read)) return Fail(FaultPoint::Read, ssize_t{-1});
  return HostOwnCalls.pread(fd, buffer, count, offset);
}

// Standard input is no file on the host: its reads, and those of its
// stand-in, which shares this entry, go on as they would.
ssize_t FaultyPreadv2(int fd, const iovec* parts, int count, off_t offset, int flags) {
  // Looks at the planted flag without calling Fires: the skip and times counts are left for the
  // positioned read that follows the EAGAIN.
  if (fd != STDIN_FILENO && (flags & RWF_NOWAIT) != 0 && FaultAt(FaultPoint::Read).planted) {
    errno = EAGAIN;
    return -1;
  }
  return StandInPreadv2(fd, parts, count, offset, flags);
}

ssize_t FaultyPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  // This second half of a disk-full fault fires once and does not go through Fires, so it uses up
  // none of the fault's times.
  if (fd == fullAfterHalf) {
    fullAfterHalf = -1;
    errno = ENOSPC;
    return -1;
  }
  if (!Fires(FaultPoint::Write)) return HostOwnCalls.pwrite(fd, buffer, count, offset);
  // A write of 0 or 1 bytes has no half to take and fails at once. One of 5 bytes writes 2 and
  // returns 2, and the next write on that descriptor gets ENOSPC.
  if (FaultAt(FaultPoint::Write).hostErrno != ENOSPC || count / 2 == 0) {
    return Fail(FaultPoint::Write, ssize_t{-1});
  }
  const ssize_t half = HostOwnCalls.pwrite(fd, buffer, count / 2, offset);
  if (half > 0) fullAfterHalf = fd;
  return half;
}

int FaultyRenameAt2(int fromDirectoryFd, const char* fromName, int toDirectoryFd, const char* toName,
                    unsigned int flags) {
  if (Fires(FaultPoint::Rename)) return Fail(FaultPoint::Rename, -1);
  return HostOwnCalls.renameat2(fromDirectoryFd, fromName, toDirectoryFd, toName, flags);
}

dirent* FaultyReaddir(DIR* stream) {
  if (Fires(FaultPoint::Listing)) return Fail(FaultPoint::Listing, static_cast<dirent*>(nullptr));
  return HostOwnCalls.readdir(stream);
}

// Every operation that a fault can be planted on goes through the seam
// from now on.
void Arm() {
  TextStoreCheck = CheckText;
  BeforeEachClockReading(BeforeClockReading);
  BeforeStandInRead = BeforeKeyRead;
  HostCallTable.openat = FaultyOpenAt;
  HostCallTable.close = FaultyClose;
  HostCallTable.pread = FaultyPread;
  HostCallTable.preadv2 = FaultyPreadv2;
  HostCallTable.pwrite = FaultyPwrite;
  HostCallTable.renameat2 = FaultyRenameAt2;
  HostCallTable.readdir = FaultyReaddir;
}

}  // namespace

void PlantFault(FaultPoint point, int hostErrno, int skip, int times) {
  Arm();
  FaultAt(point) = Fault{times != 0, skip, times, hostErrno};
}

void LimitTextStore(std::size_t largest, FaultPoint armedBy, int skip) {
  Arm();
  // A limit armed by TextStore itself holds at once, and `skip` is not used.
  if (armedBy == FaultPoint::TextStore) {
    textStoreLimit = largest;
    return;
  }
  pendingLimit = largest;
  limitPending = true;
  limitArmedBy = armedBy;
  limitSkip = skip;
}

void ClearFaults() {
  faults.fill(Fault{});
  textStoreLimit = kNoLimit;
  // Clearing the flag is enough to drop a waiting limit, as the other pending values are read only
  // while it is set.
  limitPending = false;
  fullAfterHalf = -1;
  TextStoreCheck = nullptr;
  BeforeEachClockReading(nullptr);
  BeforeStandInRead = nullptr;
  HostCallTable.openat = HostOwnCalls.openat;
  HostCallTable.close = HostOwnCalls.close;
  HostCallTable.pread = HostOwnCalls.pread;
  // The stand-ins' entry: the host's own for every descriptor without one.
  HostCallTable.preadv2 = StandInPreadv2;
  HostCallTable.pwrite = HostOwnCalls.pwrite;
  HostCallTable.renameat2 = HostOwnCalls.renameat2;
  HostCallTable.readdir = HostOwnCalls.readdir;
}
