// Modification times for test files, in the local time the find record
// shows.
#pragma once

#include <cstdint>
#include <string>

// A local civil time as seconds since 1970, through the C library.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

// Sets the access and modification times of `path` (a link itself, not its
// target) to `seconds`; a failure fails the test.
void SetModified(const std::string& path, std::int64_t seconds);

// The modification time of `path` (following a link) in whole seconds; -1
// when it cannot be read.
std::int64_t ModifiedSeconds(const std::string& path);
