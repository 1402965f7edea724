// Numbered run-time errors.
//
// A failing operation calls RaiseError with a number from 1 to 255. It never
// returns: the rest of the operation is abandoned, and the program's one error
// trap, which catches RaisedError, reports the number and resumes. Below this
// layer failures are DOS codes (platform/dosfs/names/dos_errors.h); this is where they
// become numbers.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kErrIllegalFunctionCall = 5;
inline constexpr std::int16_t kErrOverflow = 6;
inline constexpr std::int16_t kErrSubscriptOutOfRange = 9;
inline constexpr std::int16_t kErrOutOfStringSpace = 14;
inline constexpr std::int16_t kErrDeviceFault = 25;
inline constexpr std::int16_t kErrBadFileNumber = 52;
inline constexpr std::int16_t kErrFileNotFound = 53;
inline constexpr std::int16_t kErrFileAlreadyOpen = 55;
inline constexpr std::int16_t kErrDeviceIo = 57;
inline constexpr std::int16_t kErrFileAlreadyExists = 58;
inline constexpr std::int16_t kErrDiskFull = 61;
inline constexpr std::int16_t kErrBadFileName = 64;
inline constexpr std::int16_t kErrTooManyFiles = 67;
inline constexpr std::int16_t kErrDeviceUnavailable = 68;
inline constexpr std::int16_t kErrPermissionDenied = 70;
inline constexpr std::int16_t kErrDiskNotReady = 71;
inline constexpr std::int16_t kErrDiskMedia = 72;
inline constexpr std::int16_t kErrRenameAcrossDisks = 74;
inline constexpr std::int16_t kErrPathFileAccess = 75;
inline constexpr std::int16_t kErrPathNotFound = 76;

// What RaiseError throws. Only the error trap catches it.
struct RaisedError {
  std::int16_t number;
};

[[noreturn]] void RaiseError(std::int16_t number);

// What EndProgram throws; the program's entry catches it and ends with 0.
struct ProgramEnded {};

// Ends the program at once, as at its normal end: unwinds to the entry,
// which closes every file, writes what the console holds, restores the
// terminal and exits with code 0.
[[noreturn]] void EndProgram();

// The message of an error number, as the fatal report prints it
// ("Out of string space" for 14); "Unprintable error" for a number without one.
const char* RunTimeErrorText(std::int16_t number);
