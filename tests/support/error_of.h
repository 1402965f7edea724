// The run-time error an operation raises, for tests and fuzz targets.
#pragma once

#include <cstdint>

#include "platform/base/run_time_error.h"

// The run-time number that `operation` raises; 0 when it raises none.
template <typename Operation>
std::int16_t ErrorOf(Operation operation) {
  try {
    operation();
  } catch (const RaisedError& error) {
    return error.number;
  }
  return 0;
}
