/*
 * Raises numbered errors and the program's end as C++ exceptions, and gives the errors their
 * messages. Both unwind the stack, so destructors run on the way to the catcher.
 */
#include "platform/base/run_time_error.h"

// RaisedError does not derive from std::exception, so a handler for that type, like the one in
// AskTextStoreForRoom, lets it pass.
void RaiseError(std::int16_t number) { throw RaisedError{number}; }

const char* RunTimeErrorText(std::int16_t number) {
  switch (number) {
    case kErrIllegalFunctionCall: return "Illegal function call";
    case kErrOverflow: return "Overflow";
    case kErrSubscriptOutOfRange: return "Subscript out of range";
    case kErrOutOfStringSpace: return "Out of string space";
    case kErrDeviceFault: return "Device fault";
    case kErrBadFileNumber: return "Bad file name or number";
    case kErrFileNotFound: return "File not found";
    case kErrFileAlreadyOpen: return "File already open";
    case kErrDeviceIo: return "Device I/O error";
    case kErrFileAlreadyExists: return "File already exists";
    case kErrDiskFull: return "Disk full";
    case kErrBadFileName: return "Bad file name";
    case kErrTooManyFiles: return "Too many files";
    case kErrDeviceUnavailable: return "Device unavailable";
    case kErrPermissionDenied: return "Permission denied";
    case kErrDiskNotReady: return "Disk not ready";
    case kErrDiskMedia: return "Disk-media error";
    case kErrRenameAcrossDisks: return "Rename across disks";
    case kErrPathFileAccess: return "Path/File access error";
    case kErrPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

// A type of its own, so that a trap catching RaisedError does not take the program's end for an
// error.
void EndProgram() { throw ProgramEnded{}; }
