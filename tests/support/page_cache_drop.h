// The page cache of a test's files: dropped, and asked about, so that a
// test of what a scan does on a cold disk runs only where the host can show
// it one.
#pragma once

#include <string>

// Writes every regular file of `directory` out and drops its pages from the
// page cache (only theirs), so that a read must wait for the disk. False,
// with `why`, when this host cannot: a file system that keeps its files in
// memory (tmpfs) or one that ignores the request.
bool DropPagesOf(const std::string& directory, std::string& why);

// Whether the first page of the file `path` is in the page cache (mincore
// on a mapping; the caller owns the file).
bool FirstPageCached(const std::string& path);
