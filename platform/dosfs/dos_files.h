// The table of open files and the file operations of the DOS view, on DOS
// paths, answering DOS codes.
//
// Files are open under file numbers 1 to kLastFileNumber. Every operation
// first consults the fault seam (platform/base/fault_seam.h) once its file
// number is known to be open: a planted fault makes it fail with the
// planted DOS code, as if the host had answered it, with that code as the
// extended code too. For the write a planted code 0 means a short write:
// only the first half of the bytes (rounded down) is written and counted.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/dosfs/names/dos_errors.h"

inline constexpr std::int16_t kLastFileNumber = 255;

// What the program means to do with the files it opens. It changes nothing
// that DOS answers, only how the host is asked: with ReadOnly (the start)
// every file is opened for reading only on the host, and opened again for
// writing at its first write (watchers see a file read, not written); with
// ReadAndWriteBack a file that DOS grants writing is opened for writing on
// the host at once, confirmed a regular file on its descriptor, and locked
// against every other holder from before its first read to its close
// (HostLockForWriting), as the one open costs less.
enum class FileUse { ReadOnly, ReadAndWriteBack };

void DosDeclareFileUse(FileUse use);

// The lowest number from 1 that no open file holds; kLastFileNumber + 1
// when all are held.
std::int16_t LowestFreeFileNumber();

bool FileNumberInUse(std::int16_t number);

// Opens the existing regular file at `path` under `number` (free, 1 to
// kLastFileNumber): for reading and writing; when that is refused for lack
// of access (or because the disk is write-protected, which DOS only notices
// at the first write), for writing only; then for reading only. A file
// without any write permission bit is read-only as DOS sees it: the opens
// for writing are refused before the host is asked, whoever runs the
// program. Never creates a file. A path that names a directory answers
// kDosAccessDenied, as DOS answers; one that names a hidden file (a host
// name beginning with a dot), a FIFO, socket, device or dangling link
// answers kDosFileNotFound, and such a file is never opened on the host.
// Other codes: kDosPathNotFound for a missing directory, kDosInvalidDrive
// for a drive that does not exist, kDosInvalidName for a bad name, and
// for all three opens refused the last refusal, whose extended code tells a
// sharing or lock violation. Through a symbolic link a file is only ever
// opened for reading on the host.
DosFailure DosOpen(const Bytes& path, std::int16_t number);

// Reads up to `count` bytes at byte `offset` (0 is the first byte); `read`
// receives how many. kDosInvalidHandle when the number is not open,
// kDosAccessDenied when the file was opened for writing only.
DosFailure DosRead(std::int16_t number, std::int64_t offset, char* buffer, std::uint32_t count,
                   std::uint32_t& read);

// Writes `count` bytes at byte `offset`; `written` receives how many. A disk
// that cannot take them all gives a short count and no failure.
// kDosInvalidHandle when the number is not open; for a file opened for
// reading only, kDosAccessDenied (or kDosWriteProtected when it was the
// disk's write protection that refused the writing opens); kDosAccessDenied
// for a file reached through a symbolic link, which is never written. The first
// write locks the file (HostLockForWriting) unless that was done at the
// open; a file that another program holds locked, or whose bytes at the
// last read through this number have changed since when that read was not
// under the lock, is not written: kDosAccessDenied with the extended code
// kDosLockViolation.
DosFailure DosWrite(std::int16_t number, std::int64_t offset, const char* buffer, std::uint32_t count,
                    std::uint32_t& written);

// Closes the file; one that was written through its number (a write that
// took every byte asked for, a write of no bytes included) gets the
// present date and time as its stamp first; a write that the disk refused
// in part or whole leaves the stamp as it was. kDosInvalidHandle when the
// number is not open. A close that fails answers its code and frees the number all the
// same. The host descriptor is closed at once.
DosFailure DosClose(std::int16_t number);

// Closes every open file, ignoring failures, and frees every number.
void DosCloseAll();

// True when `path` names a file that one of the open numbers holds.
bool DosPathHeldOpen(const Bytes& path);
