/*
 * Decides which operations a planted fault strikes. FaultPlanted is to be asked once per
 * operation, since a call can use up a skip or a firing; PlantedDosCode then gives the code to
 * fail with.
 */
#include "platform/fault_seam.h"

#include <array>

namespace {

struct Fault {
  bool planted = false;
  int skip = 0;
  int times = 0;
  std::uint16_t dosCode = 0;
};

constexpr std::size_t kPointCount = static_cast<std::size_t>(FaultPoint::Clock) + 1;
std::array<Fault, kPointCount> faults;
std::size_t textStoreLimit = static_cast<std::size_t>(-1);

Fault& FaultAt(FaultPoint point) { return faults[static_cast<std::size_t>(point)]; }

}  // namespace

void PlantFault(FaultPoint point, std::uint16_t dosCode, int skip, int times) {
  FaultAt(point) = Fault{times != 0, skip, times, dosCode};
}

void ClearFaults() {
  faults.fill(Fault{});
  textStoreLimit = static_cast<std::size_t>(-1);
}

void LimitTextStore(std::size_t largest) { textStoreLimit = largest; }

bool TextOverLimit(std::size_t size) { return size > textStoreLimit; }

bool FaultPlanted(FaultPoint point) {
  Fault& fault = FaultAt(point);
  if (!fault.planted) {
    return false;
  }
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  // With skip 1 and times 2 the calls give false, true, true, false. A negative times never runs
  // out.
  if (fault.times > 0 && --fault.times == 0) {
    fault.planted = false;
  }
  return true;
}

std::uint16_t PlantedDosCode(FaultPoint point) { return FaultAt(point).dosCode; }
