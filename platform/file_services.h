// The file operations of the scan, on DOS paths, with numbered errors.
//
// Each operation asks the DOS view (which answers DOS codes) and turns a
// failure into the run-time number that the program's failure table decides
// on, through the one table in platform/dosfs/names/dos_errors.h. A failure raises the
// number and the operation does nothing more.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/dosfs/dos_files.h"

// Tells how the program uses the files it opens (FileUse): how the host is
// asked, never what DOS answers. Cannot fail.
void DeclareFileUse(FileUse use);

// The lowest file number (from 1) that no open file holds. Cannot fail.
std::int16_t FreeFileNumber();

// Opens the existing file at DOS path `path` under `fileNumber`: for reading
// and writing, on access denied again for writing only, then for reading
// only. Never creates a file. Raises 52 for an empty path, 53 for a missing
// file, 76 for a missing directory, 64 for a bad name, 68 for a drive that
// does not exist, 70 or 75 when every access is refused, and so on.
void OpenFile(const Bytes& path, std::int16_t fileNumber);

// Reads up to `count` bytes from byte `position` (1 is the first byte) into
// `buffer`; gives how many were read. Reading past the end is no error.
// Raises 52 when the number is not open.
std::int32_t ReadAt(std::int16_t fileNumber, std::int32_t position, char* buffer, std::int32_t count);

// Writes `count` bytes at byte `position`. Raises 52 when the number is not
// open, 75 when the file was opened for reading only, 61 when fewer bytes
// were written than asked.
void WriteAt(std::int16_t fileNumber, std::int32_t position, const char* buffer, std::int32_t count);

// Closes the file. A file written through its number gets the current date
// and time as its stamp. A number that is not open is no error. A close that
// fails raises, and its number is free again all the same.
void CloseFile(std::int16_t fileNumber);

// Closes every open file, raising nothing, and ends the cache warm-up.
void CloseAllFiles();

// How long a move waits for the lock of its target directory while another
// process holds it; once a lock was not had in that time, later moves into
// the same directory wait kMoveLockRetryMs (a run of this program holds the
// lock only for the check of one name and one rename).
inline constexpr int kMoveLockWaitMs = 2000;
inline constexpr int kMoveLockRetryMs = 100;

// Moves the file at DOS path `from` to DOS path `to` on the same drive. Never
// replaces a file: a target that exists raises 58. Raises 53 for a missing
// source, 76 for a missing directory, 74 for another drive, 55 when either
// file is held open, 64 and 68 as for the open, 5 for any other refusal.
// While another process holds the target directory's lock the move waits
// for it kMoveLockWaitMs at most (or kMoveLockRetryMs, above), and less when
// Escape is pressed meanwhile
// (the key stays for the scan's next poll); not had, it raises 70 (a lock
// violation), nothing moved.
void RenameFile(const Bytes& from, const Bytes& to);

// Function 59h: the DOS failure (with its extended code) behind the last
// operation here that raised an error; kDosSuccess before any.
DosFailure LastFileFailure();
