// The buffers registered in the program's own address space, kept by
// platform/int21/address_space.cpp. Only that module and its testing
// library (address_space_testing.h) include this.
#pragma once

#include <cstdint>
#include <vector>

struct AddressSpaceState {
  struct Region {
    char* data;
    std::uint32_t start;
    std::uint32_t size;       // what resolves
    std::uint32_t footprint;  // what the region takes of the segment
  };

  std::vector<Region> regions;  // in order of their start
};

extern AddressSpaceState OwnAddressSpace;
