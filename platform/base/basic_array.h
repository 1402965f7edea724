// An array with the caller's own index range, as the program's arrays have:
// elements from `lower` to `upper`, both included. An index outside the range
// raises run-time error 9 (subscript out of range); nothing is ever written
// past the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/run_time_error.h"

template <typename Element>
struct BasicArray {
  int lower = 0;
  int upper = -1;
  std::vector<Element> elements;

  BasicArray() = default;
  BasicArray(int lowerBound, int upperBound)
      : lower(lowerBound),
        upper(upperBound),
        elements(upperBound >= lowerBound ? static_cast<std::size_t>(upperBound - lowerBound + 1) : 0) {}

  Element& At(int index) {
    if (index < lower || index > upper) {
      RaiseError(kErrSubscriptOutOfRange);
    }
    return elements[static_cast<std::size_t>(index - lower)];
  }
};
