#include "platform/dosfs/cache_warmup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/base/environment.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/warmup_reads.h"

namespace {

// Looks at once: the disk takes many requests in parallel, and more of
// them finish a cold scan sooner, up to about this many (bench/RESULTS.md's
// cold scan holds the choice; bench/PROFILE.md, "cold cache").
constexpr std::size_t kWorkers = 32;
// Looks are handed out a batch at a time, once the window has room for
// one, and a batch wakes a thread for every kLooksPerWake of its looks:
// each wake-up costs the search's thread, and threads already awake take
// looks too. A thread sleeps only when no look or lookup is left, so while
// the disk is slower than the search none sleeps, and while it keeps up few
// need waking (bench/PROFILE.md, tenth round).
constexpr std::size_t kBatch = 128;
constexpr std::size_t kLooksPerWake = 32;
// The names of the matches this far ahead are looked up first, a batch at
// a time by every thread at once: a lookup that does not find the name in
// the cache holds the directory's lock while it reads the inode, and a
// rename in the directory (a move) waits for it, then wakes the lookups
// that waited for the rename. In bursts, few lookups meet a rename, and the
// looks after them find the name cached and take no lock (bench/PROFILE.md,
// ninth round).
constexpr std::size_t kLookupWindow = 16384;
constexpr std::size_t kLookupBatch = 4096;
// A rename in the directory waits for the lookups under way there, so that
// they are over in one burst, rather than each meeting the renames (the
// first batch takes some 70 ms on a cold disk here): at most this long,
// since a lookup may hang and the scan does not need it.
constexpr int kLookupPauseMs = 100;
// In auto mode, a run of this many files found cached ends the threads,
// and the scan's own reads ask the cache again this many matches on.
constexpr std::size_t kCachedRunToEnd = 256;
constexpr std::size_t kPauseMatches = 4096;
// The scan's reads ask the cache until one answer holds for a while: a
// file found not cached starts the threads only when another is found so
// before this many reads in a row are found cached, and such a run stops
// the asking. Either answer may be wrong for one file: a folder that stays
// in the cache loses a file's pages now and then, and threads started for
// one such file cost the rest of the scan more than they save
// (bench/PROFILE.md, seventh round); a cold folder holds a file read just
// now, and a read that asks without waiting starts the disk on the page,
// which a fast disk may have brought in before the read looks again
// (bench/PROFILE.md, twelfth round).
constexpr std::size_t kConfirmReads = 8;
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
// Descriptors left to the scan's own opens: its directories, its files,
// a destination and its lock, with room to spare.
constexpr std::size_t kScanReserve = kMaxOpenDirectories + 16;

enum class Mode { Auto, On, Off };

struct Pending {
  std::size_t position = 0;
  std::string name;
};

// What the search's thread and the warm-up's threads share, under `lock`.
struct Shared {
  long process = 0;  // the process whose threads these are
  std::mutex lock;
  std::condition_variable work;  // names to look at, or the stop
  std::condition_variable done;  // a look ended, or a thread stopped
  // The names of the matches from `aheadFrom` on, as handed over; looks
  // go from `nextLook` up to before `lookLimit`, and lookups of the names
  // from `nextLookup` (never behind `nextLook`: a look looks up the name
  // itself) to the last name.
  std::deque<Pending> ahead;
  std::size_t aheadFrom = 0;
  std::size_t nextLook = 0;
  std::size_t lookLimit = 0;
  std::size_t nextLookup = 0;
  std::size_t reached = 0;  // matches before this one are no more looked at
  // The warm-up's descriptor of the directory: each thread has it in a
  // table of its own (WarmupOwnDescriptors), and the process's table holds
  // it for the threads that have none and, until they all have theirs set
  // up, for the search's thread, which started them.
  int directoryFd = -1;
  std::size_t tableUsers = 0;  // the holders of `directoryFd` in the process's table
  std::size_t settled = 0;     // the threads started that have their table set up
  std::size_t busy[kWorkers];  // the match each thread looks at, or kNoPosition
  bool taken[kWorkers] = {};   // the threads' places in `busy`
  std::size_t running = 0;
  std::size_t allowed = 0;  // the threads the descriptors leave room for
  // The threads look at names while this holds; they end once it no more
  // does (StopThreads): at the search's end, or when auto mode found the
  // cache warm.
  bool warming = false;
  bool searchWaits = false;
  Mode mode = Mode::Auto;
  std::size_t cachedRun = 0;
  std::size_t busyCount = 0;    // the threads in a look or a lookup
  std::size_t lookupsBusy = 0;  // those in a lookup
  bool lookupsFirst = false;    // the search waits for the lookups (WarmupBeforeRenameIn)
  // Whether lookups may be left (NoteLookupsLeft): set under the lock, and
  // read by the search's thread without it at every rename, which then
  // takes the lock only while it is set. Never clear while lookups are
  // left; it may stay set after the last one went (the search's passing
  // drops names without looking them up), until a rename finds none.
  std::atomic<bool> lookupsMayBeLeft{false};
};

// Never destroyed: a thread may still be ending when the program's
// statics go. A forked child (a test's) leaves its parent's behind, lock
// and all, and makes its own.
Shared* theShared = nullptr;

Shared& TheShared() { return *theShared; }

// Whether this process has a warm-up of its own (made by WarmupBegin).
bool OwnShared() { return theShared != nullptr && theShared->process == WarmupProcessId(); }

void MakeShared() {
  theShared = new Shared;
  theShared->process = WarmupProcessId();
  std::fill(std::begin(theShared->busy), std::end(theShared->busy), kNoPosition);
}

// The search's side, touched by its thread alone.
struct Follow {
  bool active = false;
  std::uint32_t searchId = 0;
  Mode mode = Mode::Auto;
  std::size_t total = 0;
  std::size_t position = 0;        // the match reached last
  bool threads = false;            // the threads follow this search
  bool probeNextRead = false;      // no threads yet: the scan's next read asks the cache
  bool probeFoundCold = false;     // a read asked found its bytes not cached
  std::size_t probeCachedRun = 0;  // the reads asked last that found their bytes cached, in a row
  bool startWanted = false;        // start the threads at the next match reached
  std::size_t offeredUpTo = 0;     // names handed over for the matches before this one
  std::size_t nextProbeAt = 0;     // while paused, the match at which to probe again
  int directoryFd = -1;            // the search's own descriptor of the directory followed
};

Follow follow;

Mode ModeFromEnvironment() {
  const Bytes value = EnvironmentValue("PRUVO_WARMUP");
  if (value == "on") return Mode::On;
  if (value == "off") return Mode::Off;
  return Mode::Auto;
}

bool StartWorker(Shared& shared);
void NoteLookupsLeft(Shared& shared);

// Under the lock: no more looks; the threads end, the last closing the
// directory.
void StopThreads(Shared& shared) {
  shared.ahead.clear();
  shared.warming = false;
  NoteLookupsLeft(shared);
  shared.work.notify_all();
}

// What one look found, under the lock: whether the warm-up goes on. In
// auto mode a long enough run of files found cached ends it: idle threads
// are not free (a process with more than one thread pays for it in every
// call on a descriptor). The search waits for their end when it next
// passes (WarmupReached).
void Account(Shared& shared, WarmupLook look) {
  if (shared.mode == Mode::On) return;
  // A file skipped tells nothing either way.
  if (look != WarmupLook::Skipped) shared.cachedRun = look == WarmupLook::Cached ? shared.cachedRun + 1 : 0;
  if (shared.cachedRun >= kCachedRunToEnd) StopThreads(shared);
}

// Under the lock: the names behind the search are let go of.
void DropBehind(Shared& shared) {
  while (!shared.ahead.empty() && shared.aheadFrom < shared.reached) {
    shared.ahead.pop_front();
    ++shared.aheadFrom;
  }
  shared.aheadFrom = std::max(shared.aheadFrom, shared.reached);
  shared.nextLook = std::max(shared.nextLook, shared.aheadFrom);
  shared.nextLookup = std::max(shared.nextLookup, shared.nextLook);
}

// Under the lock: the next thing to do, a look before a lookup; false when
// there is none.
bool TakeWork(Shared& shared, Pending& next, bool& look) {
  const std::size_t end = shared.aheadFrom + shared.ahead.size();
  look = shared.nextLook < std::min(shared.lookLimit, end);
  if (shared.lookupsFirst && shared.nextLookup < end && shared.nextLookup >= shared.lookLimit) look = false;
  if (!look && shared.nextLookup >= end) return false;
  std::size_t& cursor = look ? shared.nextLook : shared.nextLookup;
  Pending& pending = shared.ahead[cursor - shared.aheadFrom];
  next.position = cursor++;
  shared.nextLookup = std::max(shared.nextLookup, shared.nextLook);
  // A look is the last use of the name; a lookup leaves it for the look.
  if (look) {
    next.name = std::move(pending.name);
  } else {
    next.name = pending.name;
  }
  return true;
}

// Under the lock: one holder of the directory's descriptor in the process's
// table less; the last closes it, and no look may use it after.
void ReleaseDirectory(Shared& shared) {
  if (--shared.tableUsers == 0) WarmupCloseDirectory(shared.directoryFd);
}

bool LookupsLeft(const Shared& shared) {
  return shared.nextLookup < shared.aheadFrom + shared.ahead.size() || shared.lookupsBusy > 0;
}

// Under the lock: the flag that a rename reads without it, wherever
// lookups may come to be left (names offered, the threads started) or end
// (a lookup done, the threads stopped, a rename that finds none).
void NoteLookupsLeft(Shared& shared) {
  shared.lookupsMayBeLeft.store(shared.warming && LookupsLeft(shared), std::memory_order_relaxed);
}

// The search's thread waits, under `held`, until `ready` holds: the threads
// tell it of every look or lookup that ends, and of their start and end.
template <typename Ready>
void SearchWaitFor(Shared& shared, std::unique_lock<std::mutex>& held, Ready ready) {
  shared.searchWaits = true;
  shared.done.wait(held, ready);
  shared.searchWaits = false;
}

// The same, for at most `limit`.
template <typename Ready>
void SearchWaitFor(Shared& shared, std::unique_lock<std::mutex>& held, std::chrono::milliseconds limit,
                   Ready ready) {
  shared.searchWaits = true;
  shared.done.wait_for(held, limit, ready);
  shared.searchWaits = false;
}

void Work(Shared& shared, std::size_t index, int directoryFd) {
  const bool ownTable = WarmupOwnDescriptors(directoryFd);
  std::unique_lock<std::mutex> held(shared.lock);
  if (!ownTable) ++shared.tableUsers;
  ++shared.settled;
  shared.done.notify_all();
  Pending next;
  for (;;) {
    DropBehind(shared);
    if (!shared.warming) break;
    bool isLook = false;
    if (!TakeWork(shared, next, isLook)) {
      shared.work.wait(held);
      continue;
    }
    if (next.name.empty()) continue;
    shared.busy[index] = next.position;
    ++shared.busyCount;
    if (!isLook) ++shared.lookupsBusy;
    held.unlock();
    WarmupLook look = WarmupLook::Skipped;
    if (isLook) {
      look = LookAtFile(directoryFd, next.name.c_str());
    } else {
      LookUpName(directoryFd, next.name.c_str());
    }
    held.lock();
    shared.busy[index] = kNoPosition;
    --shared.busyCount;
    if (!isLook) --shared.lookupsBusy;
    if (!isLook) NoteLookupsLeft(shared);
    if (shared.searchWaits) shared.done.notify_all();
    // Out of descriptors: this thread gives way to the scan's own opens.
    if (look == WarmupLook::NoDescriptor) {
      if (shared.allowed > 0) --shared.allowed;
      break;
    }
    if (shared.warming && isLook) Account(shared, look);
  }
  shared.taken[index] = false;
  --shared.running;
  if (ownTable) {
    WarmupCloseDirectory(directoryFd);
  } else {
    ReleaseDirectory(shared);
  }
  shared.done.notify_all();
}

// Under the lock. The threads are let go of: they end at the stop, and
// WarmupEnd waits for that. A thread the system refuses is done without:
// the warm-up only makes the scan faster.
bool StartWorker(Shared& shared) {
  const std::size_t index = static_cast<std::size_t>(
      std::find(std::begin(shared.taken), std::end(shared.taken), false) - std::begin(shared.taken));
  if (index == kWorkers) return false;
  shared.taken[index] = true;
  try {
    const int directoryFd = shared.directoryFd;
    std::thread([&shared, index, directoryFd] { Work(shared, index, directoryFd); }).detach();
  } catch (const std::system_error&) {
    shared.taken[index] = false;
    return false;
  } catch (const std::bad_alloc&) {
    shared.taken[index] = false;
    return false;
  }
  ++shared.running;
  return true;
}

bool SomeoneLooksAt(const Shared& shared, std::size_t position) {
  return std::find(std::begin(shared.busy), std::end(shared.busy), position) != std::end(shared.busy);
}

}  // namespace

void WarmupBegin(std::uint32_t searchId, std::size_t total) {
  WarmupEnd();
  const Mode mode = ModeFromEnvironment();
  if (mode == Mode::Off || (mode == Mode::Auto && total < kWarmupMinimumMatches) || total < 2) return;
  follow = Follow{};
  follow.active = true;
  follow.searchId = searchId;
  follow.mode = mode;
  follow.total = total;
  // Auto: no thread, no call of the host until a read of the scan finds
  // the cache cold (a process with a second thread pays for it in every
  // allocation and every call on a descriptor: bench/RESULTS.md's "plain:
  // warm-up auto / off" holds it).
  follow.probeNextRead = mode == Mode::Auto;
  follow.startWanted = mode == Mode::On;
  follow.nextProbeAt = kPauseMatches;
}

bool WarmupProbesNextRead() { return follow.active && !follow.threads && follow.probeNextRead; }

void WarmupProbed(PageCacheAnswer cached) {
  if (!WarmupProbesNextRead()) return;
  if (cached != PageCacheAnswer::Cached) {
    follow.probeCachedRun = 0;
    if (!follow.probeFoundCold) {
      follow.probeFoundCold = true;  // the next reads ask too
      return;
    }
    follow.probeFoundCold = false;
    follow.probeNextRead = false;
    follow.startWanted = true;
    return;
  }
  if (++follow.probeCachedRun < kConfirmReads) return;
  follow.probeCachedRun = 0;
  follow.probeFoundCold = false;
  follow.probeNextRead = false;
  follow.nextProbeAt = follow.position + kPauseMatches;
}

namespace {

// Starts the threads on the search followed, from match `position` on,
// with a descriptor of their own for the directory `directoryFd`; false
// when the host gives no descriptor or no thread.
bool StartThreads(int directoryFd, std::size_t position) {
  if (!WarmupMayLookIn(directoryFd)) return false;
  const std::size_t spare = WarmupSpareDescriptors();
  const std::size_t room = spare > kScanReserve + 1 ? (spare - kScanReserve - 1) / kDescriptorsPerLook : 0;
  if (room == 0) return false;
  if (!OwnShared()) MakeShared();
  const int own = WarmupDuplicateDirectory(directoryFd);
  if (own < 0) return false;
  Shared& shared = TheShared();
  std::unique_lock<std::mutex> held(shared.lock);
  shared.mode = follow.mode;
  shared.directoryFd = own;
  shared.tableUsers = 1;
  shared.settled = 0;
  shared.ahead.clear();
  shared.reached = shared.aheadFrom = shared.nextLook = shared.lookLimit = shared.nextLookup = position;
  shared.cachedRun = 0;
  shared.warming = true;
  NoteLookupsLeft(shared);
  shared.allowed = std::min(kWorkers, room);
  // The threads take no signal: those are for the program's thread.
  const SignalMask mask = BlockAllSignals();
  std::size_t started = 0;
  while (shared.running < shared.allowed && StartWorker(shared)) ++started;
  RestoreSignals(mask);
  // Once every thread has its own copy of the descriptor (or holds the
  // process's), the search's thread lets go of it.
  SearchWaitFor(shared, held, [&] { return shared.settled == started; });
  ReleaseDirectory(shared);
  if (started == 0) return false;
  follow.offeredUpTo = position;
  return true;
}

// Under the lock: the looks may go up to the window's end, given out a
// batch at a time, with threads woken for them.
void WidenLooks(Shared& shared, std::size_t position) {
  const std::size_t end = std::min(follow.total, position + 1 + kWarmupWindow);
  if (end <= shared.lookLimit || (end - shared.lookLimit < kBatch && end != follow.total)) return;
  const std::size_t wakes = (end - shared.lookLimit + kLooksPerWake - 1) / kLooksPerWake;
  shared.lookLimit = end;
  for (std::size_t woken = 0; woken < wakes && woken < shared.running; ++woken) shared.work.notify_one();
}

}  // namespace

bool WarmupReached(std::uint32_t searchId, std::size_t position, int directoryFd, std::size_t& from,
                   std::size_t& to) {
  if (!follow.active || searchId != follow.searchId) return false;
  follow.position = position;
  follow.directoryFd = directoryFd;
  if (!follow.threads) {
    if (!follow.startWanted) {
      if (position >= follow.nextProbeAt) follow.probeNextRead = true;
      return false;
    }
    follow.startWanted = false;
    if (!StartThreads(directoryFd, position)) {
      follow.active = false;
      return false;
    }
    follow.threads = true;
  }
  Shared& shared = TheShared();
  std::unique_lock<std::mutex> held(shared.lock);
  if (SomeoneLooksAt(shared, position)) {
    SearchWaitFor(shared, held, [&] { return !SomeoneLooksAt(shared, position); });
  }
  shared.reached = position + 1;
  if (!shared.warming) {
    // The cache was found warm (Account). Once no look is under way, none
    // starts and the threads end at once; the search waits for that, then
    // asks the cache with its own reads again. A look still under way is
    // not waited for: it may hang, and the scan does not need it.
    if (shared.busyCount == 0) {
      SearchWaitFor(shared, held, [&] { return shared.running == 0; });
      follow.threads = false;
      follow.nextProbeAt = position + kPauseMatches;
    }
    return false;
  }
  // Every thread gave way for want of descriptors: the search goes on alone.
  if (shared.running == 0) {
    StopThreads(shared);
    follow.active = false;
    follow.threads = false;
    return false;
  }
  WidenLooks(shared, position);
  follow.offeredUpTo = std::max(follow.offeredUpTo, position + 1);
  const std::size_t end = std::min(follow.total, position + 1 + kLookupWindow);
  if (follow.offeredUpTo >= end) return false;
  if (end - follow.offeredUpTo < kLookupBatch && end != follow.total) return false;
  from = follow.offeredUpTo;
  to = end;
  follow.offeredUpTo = end;
  return true;
}

void WarmupBeforeRenameIn(int directoryFd) {
  if (!follow.active || !follow.threads || directoryFd != follow.directoryFd) return;
  Shared& shared = TheShared();
  if (!shared.lookupsMayBeLeft.load(std::memory_order_relaxed)) return;
  std::unique_lock<std::mutex> held(shared.lock);
  // The flag may have outlived the lookups: it is cleared here then.
  NoteLookupsLeft(shared);
  if (!shared.warming || !LookupsLeft(shared)) return;
  shared.lookupsFirst = true;
  SearchWaitFor(shared, held, std::chrono::milliseconds(kLookupPauseMs),
                [&] { return !shared.warming || !LookupsLeft(shared); });
  shared.lookupsFirst = false;
}

void WarmupOfferNames(std::size_t from, const std::string& names) {
  Shared& shared = TheShared();
  {
    const std::lock_guard<std::mutex> held(shared.lock);
    // Names asked for before a thread paused the warm-up are not wanted.
    if (!shared.warming) return;
    DropBehind(shared);
    std::size_t position = from;
    for (std::size_t at = 0; at < names.size(); ++position) {
      const std::size_t end = names.find('\0', at);
      if (position >= shared.aheadFrom) shared.ahead.push_back(Pending{position, names.substr(at, end - at)});
      at = end + 1;
    }
    NoteLookupsLeft(shared);
  }
  shared.work.notify_all();
}

void WarmupEndSearch(std::uint32_t searchId) {
  if (follow.active && follow.searchId == searchId) WarmupEnd();
}

// The threads stop with the search: a scan has one search, and a test
// process keeps no idle threads from one search to the next. Threads let go
// of by WarmupShutdown are waited for too.
void WarmupEnd() {
  follow.active = false;
  follow.threads = false;
  if (!OwnShared()) return;
  Shared& shared = TheShared();
  std::unique_lock<std::mutex> held(shared.lock);
  if (shared.running > 0) StopThreads(shared);
  SearchWaitFor(shared, held, [&] { return shared.running == 0; });
}

void WarmupShutdown() {
  follow.active = false;
  follow.threads = false;
  if (!OwnShared()) return;
  Shared& shared = TheShared();
  const std::lock_guard<std::mutex> held(shared.lock);
  if (shared.running > 0) StopThreads(shared);
}
