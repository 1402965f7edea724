// Where the search for a free alias number stands, per alias stem, for one
// directory table: every number below a stem's counter is held, or has
// been held, by an entry of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A stem's key is its base, a dot and its extension: at most 6 + 1 + 3
// characters.
struct StemCounter {
  char key[10];
  std::uint8_t keyLength;
  std::uint32_t next;  // the next number to try; 0 marks a free slot
};

// A flat open-addressing table of counters (no allocation per stem).
struct StemCounters {
  std::vector<StemCounter> slots = std::vector<StemCounter>(64, StemCounter{});
  std::size_t used = 0;
};
