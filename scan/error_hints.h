// The meaning of every line of the error trap, as a hint for Linux users:
// the number's meaning, the step that failed and the file, with its host
// path ("pruvo: error 76 (path not found) moving C:\PICS\CAR.GIF to
// C:\NOSUCH\CAR.GIF"), and for a move what stood in its way, as the rename
// reported it: the missing directory (with the mkdir that makes it), the
// file in the way, the file already there, another file system.
#pragma once

#include <cstdint>
#include <string>

#include "scan/units.h"

// What error `number` means, in a few words ("path not found").
std::string ErrorMeaning(std::int16_t number);

// The hint for the trap's line of error `number` raised in `failurePoint`.
// Never raises.
void ErrorHint(std::int16_t number, Unit failurePoint);
