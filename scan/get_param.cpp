#include "scan/get_param.h"

#include "platform/base/run_time_error.h"
#include "scan/error_trap.h"
#include "scan/units.h"

Bytes GetParam(const Bytes& source, const Bytes& key, const Bytes& delimiter) {
  int keyAt = 0;
  int delimiterAt = 0;
  Bytes result;
  Bytes handedBack;
  const int keyLength = static_cast<int>(key.size());

  Unit unit = Unit::ParamFindKey;
  while (unit != Unit::Finished) {
    try {
      switch (unit) {
        case Unit::ParamFindKey:
          keyAt = Instr(1, source, key);
          unit = Unit::ParamFindDelimiter;
          break;
        case Unit::ParamFindDelimiter:
          // A delimiter is appended, so one is always found from a valid start.
          delimiterAt = Instr(keyAt, Concat(source, delimiter), delimiter);
          unit = Unit::ParamCut;
          break;
        case Unit::ParamCut:
          result = Mid(source, keyAt + keyLength, delimiterAt - keyAt - keyLength);
          unit = Unit::ParamHandBack;
          break;
        case Unit::ParamHandBack:
          handedBack = CopyText(result);
          unit = Unit::Finished;
          break;
        default: unit = Unit::Finished; break;
      }
    } catch (...) {
      unit = TrapFailure(unit);
    }
  }
  return handedBack;
}
