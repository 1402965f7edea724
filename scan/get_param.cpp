#include "scan/get_param.h"

#include "platform/base/run_time_error.h"
#include "scan/error_trap.h"
#include "scan/units.h"

namespace {

// Runs one of GetParam's units as RunUnits runs the program's: a failure goes
// to the trap, which reports it and names the next unit in the written
// order. GetParam's units follow one another without branches, so that unit
// is always the one written next here, and the trap's answer is not needed.
template <typename Body>
void RunParamUnit(Unit unit, Body body) {
  try {
    body();
    UnitCompleted(unit);
  } catch (...) {
    TrapFailure(unit);
  }
}

}  // namespace

Bytes GetParam(const Bytes& source, const Bytes& key, const Bytes& delimiter) {
  int keyAt = 0;
  int delimiterAt = 0;
  Bytes result;
  Bytes handedBack;
  const int keyLength = static_cast<int>(key.size());

  RunParamUnit(Unit::ParamFindKey, [&] { keyAt = Instr(1, source, key); });
  // A delimiter is appended, so one is always found from a valid start.
  RunParamUnit(Unit::ParamFindDelimiter,
               [&] { delimiterAt = Instr(keyAt, Concat(source, delimiter), delimiter); });
  RunParamUnit(Unit::ParamCut,
               [&] { result = Mid(source, keyAt + keyLength, delimiterAt - keyAt - keyLength); });
  // After a failure here the trap has no unit to resume with: the fatal report.
  RunParamUnit(Unit::ParamHandBack, [&] { handedBack = CopyText(result); });
  return handedBack;
}
