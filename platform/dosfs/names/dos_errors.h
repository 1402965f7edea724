// DOS error codes, and the one table that turns host failures into them and
// them into the program's run-time numbers.
//
// Below the file services every failure is a DOS code with the extended code
// that DOS's function 59h would give for it (the DOS view never throws).
// The file services turn a failed operation into a run-time number with
// RunTimeNumberOf, and nothing else decides a number.
#pragma once

#include <cstdint>

// DOS codes, as INT 21h answers them in ax with the carry flag set. The
// extended codes share the numbering.
inline constexpr std::uint16_t kDosInvalidFunction = 1;
inline constexpr std::uint16_t kDosFileNotFound = 2;
inline constexpr std::uint16_t kDosPathNotFound = 3;
inline constexpr std::uint16_t kDosTooManyOpenFiles = 4;
inline constexpr std::uint16_t kDosAccessDenied = 5;
inline constexpr std::uint16_t kDosInvalidHandle = 6;
inline constexpr std::uint16_t kDosInsufficientMemory = 8;
inline constexpr std::uint16_t kDosInvalidDrive = 15;
inline constexpr std::uint16_t kDosNotSameDevice = 17;
inline constexpr std::uint16_t kDosNoMoreFiles = 18;
// The device failures, which DOS signals through its critical-error
// interrupt: 19 to 31 (and 34).
inline constexpr std::uint16_t kDosWriteProtected = 19;
inline constexpr std::uint16_t kDosUnknownUnit = 20;
inline constexpr std::uint16_t kDosNotReady = 21;
inline constexpr std::uint16_t kDosUnknownMedia = 26;
inline constexpr std::uint16_t kDosWriteFault = 29;
inline constexpr std::uint16_t kDosReadFault = 30;
inline constexpr std::uint16_t kDosGeneralFailure = 31;
inline constexpr std::uint16_t kDosInvalidDiskChange = 34;
// Extended codes that name another holder of the file.
inline constexpr std::uint16_t kDosSharingViolation = 32;
inline constexpr std::uint16_t kDosLockViolation = 33;
inline constexpr std::uint16_t kDosDiskFull = 39;
// The view's own extended code for a symbolic link that a rename will not
// move, as it would no longer lead to its file: access denied, which the
// program reports as access refused (75), not as an existing target (58).
inline constexpr std::uint16_t kDosLinkNotMoved = 65;
// A path that breaks the rules of names (platform/dosfs/names/dos_names.h). DOS folds
// such paths into 2 or 3; the view keeps them apart, with the code that
// later versions give an invalid name, because the program reports them with
// a number of their own.
inline constexpr std::uint16_t kDosInvalidName = 123;

// The outcome of a DOS operation: code 0 is success; otherwise the code and
// the extended code that function 59h would give.
struct DosFailure {
  std::uint16_t code = 0;
  std::uint16_t extended = 0;
};

inline constexpr DosFailure kDosSuccess{};

// A failure whose extended code is the code itself, as for most failures.
constexpr DosFailure DosError(std::uint16_t code) { return DosFailure{code, code}; }

constexpr bool IsFailure(DosFailure failure) { return failure.code != 0; }

// Where a host call met its failure: a missing entry on the way to the last
// part of a path is a missing directory (3); at the last part it is a
// missing file (2).
enum class PathStep { OnTheWay, LastPart };

// What DOS would answer for `hostErrno`. An errno outside the table is a
// general failure (31), as DOS reports a device that fails in a way it
// cannot name.
DosFailure DosFailureOfErrno(int hostErrno, PathStep step = PathStep::LastPart);

// True when a write that meets `hostErrno` after some or no bytes is a short
// count rather than a failure: the disk (or the quota, or the file size
// limit) cannot take the whole write.
bool EndsWriteShort(int hostErrno);

enum class FileOperation { Open, Read, Write, Close, Rename };

// The run-time number for `operation` failing with `failure`; 0 when the
// failure is no error for the program (closing a number that is not open).
// Device failures give the same number for every operation; the rest follow
// the program's failure table, for example for the open: 2 -> 53, 3 -> 76,
// 15 -> 68, a bad name -> 64, access denied -> 70 when the extended code
// names a sharing or lock violation or write protection and 75 otherwise,
// and any other code -> 75; for the rename: 2 -> 53, 3 -> 76, 5 -> 58
// (a target that exists; 75 for a link not moved), 17 -> 74, other codes
// -> 5.
std::int16_t RunTimeNumberOf(FileOperation operation, DosFailure failure);
