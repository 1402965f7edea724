// The cache warm-up: threads that look at the files a search will deliver
// next, so that a scan of a collection whose inodes and pages are not in
// the page cache finds them there, read by many requests at once instead of
// one after the other. Held by bench/RESULTS.md, "cold cache".
//
// The scan's own steps stay as they are, on its own thread and in their
// order; the warm-up only reads (platform/warmup_reads.h), in a window of
// kWarmupWindow matches ahead of the search's position, and each of its
// looks at a file is over before the search delivers that file: a search
// that reaches a file under a look waits for it. Matches behind the search
// are never looked at.
//
// When it runs: the environment variable PRUVO_WARMUP, read at the start of
// each search: "off" never; "on" for every search, every match looked at
// (for tests and tuning); anything else (auto) for a search of at least
// kWarmupMinimumMatches matches, and only while it helps: a probe of the
// next few files first asks the cache, and the warm-up goes on only when
// their first pages were not there; it pauses after a long run of files
// found cached, and probes again further on.
//
// Only one search is followed at a time, the one started last; the others'
// deliveries are not warmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kWarmupWindow = 1024;
inline constexpr std::size_t kWarmupMinimumMatches = 64;

// Starts following the search `searchId`, whose `total` matches lie in the
// directory open as `directoryFd` (not kept: the warm-up takes a descriptor
// of its own), in place of the search followed before.
void WarmupBegin(std::uint32_t searchId, int directoryFd, std::size_t total);

// The search `searchId` reaches its match `position`: returns once no look
// at that match is under way; later looks skip it and the matches before
// it. True when the warm-up wants the host names of the matches from
// `from` to before `to`, to be given by WarmupOfferNames.
bool WarmupReached(std::uint32_t searchId, std::size_t position, std::size_t& from, std::size_t& to);

// The host names asked for: `names` holds them in order, each ended by a
// NUL; an empty name (a match known gone) is not looked at.
void WarmupOfferNames(std::size_t from, const std::string& names);

// The search `searchId` is over: when it is the one followed, the looks
// stop, and those under way are waited for.
void WarmupEndSearch(std::uint32_t searchId);

// Stops following any search, as WarmupEndSearch.
void WarmupEnd();

// The end of the program: WarmupEnd, and the threads stopped.
void WarmupShutdown();
