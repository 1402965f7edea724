// The DOS view on temporary directories, for tests: drive letters mapped
// through PRUVO_DRIVES, and the directory search run through CallInterrupt
// as the toolkit runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/run_time_error.h"
#include "tests/support/error_of.h"

// Sets PRUVO_DRIVES to `map` ("D=/tmp/x;E=/tmp/y") and resets the DOS view,
// so that the next DOS call reads the drives and the directories afresh.
void MapDrives(const std::string& map);

// A transfer area of 128 bytes (blanks), registered while it lives.
struct TransferArea {
  TransferArea();
  ~TransferArea();
  TransferArea(const TransferArea&) = delete;
  TransferArea& operator=(const TransferArea&) = delete;

  std::string bytes;
  std::int16_t offset;
};

// Makes `area` the transfer area (1Ah), then runs find-first (4Eh) on `spec`
// with `attribute`; gives ax.
std::int16_t FindFirstIn(TransferArea& area, const std::string& spec, std::int16_t attribute = 0);

// Makes `area` the transfer area, then runs find-next (4Fh); gives ax.
std::int16_t FindNextIn(TransferArea& area);

// The name in a find record (offset 30 up to the NUL).
std::string RecordName(const TransferArea& area);

// Every name a whole search of `spec` delivers, in order.
std::vector<std::string> SearchNames(const std::string& spec, std::int16_t attribute = 0);

// The first up to 4096 bytes of the file at DOS path `path`, read through
// the file services (open, read, close).
std::string ReadThroughDos(const std::string& path);
