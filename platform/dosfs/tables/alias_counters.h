// Where the search for a free alias number stands, per family of aliases,
// for one directory table: every number below a family's counter is held,
// or has been held, by an entry of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A family's key: the base as AliasName cuts it, "~", the extension and the
// digit count.
struct FamilyCounter {
  char key[16];
  std::uint8_t keyLength;
  std::uint32_t next;  // the next number to try; 0 marks a free slot
};

// A flat open-addressing table of counters (no allocation per family).
struct FamilyCounters {
  std::vector<FamilyCounter> slots = std::vector<FamilyCounter>(64, FamilyCounter{});
  std::size_t used = 0;
};
