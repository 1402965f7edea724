/*
 * Holds one planted fault per point and one text size limit, and counts them down as operations
 * consult the seam. Planting again at a point replaces its fault.
 */
#include "platform/base/fault_seam.h"

#include <array>

namespace {

struct Fault {
  bool planted = false;
  int skip = 0;
  int times = 0;
  std::uint16_t dosCode = 0;
};

std::array<Fault, kFaultPointCount> faults;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
std::size_t textStoreLimit = kNoLimit;
std::size_t pendingLimit = kNoLimit;
bool limitPending = false;
int limitSkip = 0;
FaultPoint limitArmedBy = FaultPoint::TextStore;

Fault& FaultAt(FaultPoint point) { return faults[static_cast<std::size_t>(point)]; }

}  // namespace

bool FaultSeamArmed = false;

void PlantFault(FaultPoint point, std::uint16_t dosCode, int skip, int times) {
  FaultSeamArmed = true;
  // With `times` 0 nothing is planted, and an earlier fault at the point is removed.
  FaultAt(point) = Fault{times != 0, skip, times, dosCode};
}

void ClearFaults() {
  faults.fill(Fault{});
  textStoreLimit = kNoLimit;
  limitPending = false;
  FaultSeamArmed = false;
}

void LimitTextStore(std::size_t largest, FaultPoint armedBy, int skip) {
  FaultSeamArmed = true;
  if (armedBy == FaultPoint::TextStore) {
    textStoreLimit = largest;
    return;
  }
  pendingLimit = largest;
  limitPending = true;
  limitArmedBy = armedBy;
  limitSkip = skip;
}

bool TextOverLimitWhenArmed(std::size_t size) { return size > textStoreLimit; }

bool FaultPlantedWhenArmed(FaultPoint point) {
  // The count goes down only for the arming point, as && stops before it otherwise. With skip 2,
  // two consultations pass and the third sets the limit, before that point's own fault is looked
  // at.
  if (limitPending && point == limitArmedBy && limitSkip-- == 0) {
    textStoreLimit = pendingLimit;
    limitPending = false;
  }
  Fault& fault = FaultAt(point);
  if (!fault.planted) {
    return false;
  }
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  // A negative `times` is never counted down. Only `planted` is cleared, so PlantedDosCode can
  // still read the code after the last firing.
  if (fault.times > 0 && --fault.times == 0) {
    fault.planted = false;
  }
  return true;
}

std::uint16_t PlantedDosCode(FaultPoint point) { return FaultAt(point).dosCode; }
