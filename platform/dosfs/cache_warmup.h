// The cache warm-up: threads that look at the files a search will deliver
// next, so that a scan of a collection whose inodes and pages are not in
// the page cache finds them there, read by many requests at once instead of
// one after the other. The benchmark that holds it is bench/RESULTS.md's
// "cold plain scan" (and "cold, warm-up off" beside it).
//
// The scan's own steps stay as they are, on its own thread and in their
// order; the warm-up only reads (platform/host/warmup_reads.h), in a window of
// kWarmupWindow matches ahead of the search's position, and each of its
// looks at a file is over before the search delivers that file: a search
// that reaches a file under a look waits for it. Farther ahead, it only
// looks up names, which reads their inodes in and opens nothing. Matches
// behind the search are never looked at.
//
// When it runs: the environment variable PRUVO_WARMUP, read at the start of
// each search: "off" never; "on" for every search, every match looked at
// (for tests and tuning); anything else (auto) for a search of at least
// kWarmupMinimumMatches matches, and only while it helps: the scan's own
// reads from its first file on ask the cache (WarmupProbesNextRead), and the
// threads start only when the bytes were not there or the host could not
// tell (platform/host/page_cache.h) for two files before a few in a row
// were found cached, which ends the asking; once started, they end after a
// long run of files found cached (idle threads are not free), and the
// scan's reads ask again further on.
//
// Only one search is followed at a time, the one started last; the others'
// deliveries are not warmed.
//
// It never takes what the scan may need: it runs only with the descriptors
// that the limit (RLIMIT_NOFILE) leaves beside those open and a reserve
// for the scan's own opens, with fewer threads or none when that is little,
// and a thread that finds no descriptor ends. Each thread keeps a
// descriptor table of its own, so that the scan's thread has the process's
// to itself (WarmupOwnDescriptors). It never runs on FUSE
// (platform/host/warmup_reads.h says why), and the program's end never
// waits for a look (WarmupShutdown).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/page_cache.h"

inline constexpr std::size_t kWarmupWindow = 1024;
inline constexpr std::size_t kWarmupMinimumMatches = 64;

// Starts following the search `searchId` of `total` matches, in place of
// the search followed before.
void WarmupBegin(std::uint32_t searchId, std::size_t total);

// The search `searchId` reaches its match `position`, in the directory
// open as `directoryFd` (not kept: the threads take a descriptor of their
// own): returns once no look at that match is under way; later looks skip
// it and the matches before it. True when the warm-up wants the host names
// of the matches from `from` to before `to`, to be given by
// WarmupOfferNames.
bool WarmupReached(std::uint32_t searchId, std::size_t position, int directoryFd, std::size_t& from,
                   std::size_t& to);

// Whether the scan's next read of a file is to ask the cache first (auto
// mode, before the threads start: from the first file of a search on, and
// again every few thousand files, until the answers hold for a few files);
// the reader then tells WarmupProbed what the cache answered. Only reads
// that find them not cached (two before a few in a row found cached) start
// the threads, so a warm scan runs on one thread with no call added: the
// read that asks is the read; a host that cannot tell is taken for a cold
// disk, since it may hide one.
bool WarmupProbesNextRead();
void WarmupProbed(PageCacheAnswer cached);

// The scan is about to rename an entry of the directory open as
// `directoryFd`. The rename takes the directory's lock alone, and a lookup
// of a name not yet cached holds it shared while it reads the inode from the
// disk: a rename and the warm-up's lookups there wait for each other by
// turns (bench/PROFILE.md, eleventh round). When that is the directory of the
// search followed and its lookups are under way, this waits for them to
// end, the threads taking the lookups before the looks meanwhile, at most
// 100 ms: a lookup may hang, and the scan does not need it.
void WarmupBeforeRenameIn(int directoryFd);

// The host names asked for: `names` holds them in order, each ended by a
// NUL; an empty name (a match known gone) is not looked at.
void WarmupOfferNames(std::size_t from, const std::string& names);

// The search `searchId` is over: when it is the one followed, the looks
// stop, those under way are waited for and the threads end; when it
// returns, no look is under way and no descriptor of the warm-up is open.
void WarmupEndSearch(std::uint32_t searchId);

// Stops following any search, as WarmupEndSearch.
void WarmupEnd();

// The end of the program: the looks stop, but those under way are not
// waited for (a look the scan does not need never delays its end); the
// process ends with them. A later WarmupBegin or WarmupEnd waits for them.
void WarmupShutdown();
