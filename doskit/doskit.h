// DOSKIT: the toolkit of DOS routines.
//
// Every DOS call goes the same way: the routine fills the shared input record
// InRegs, hands it with interrupt 21h to CallInterrupt, and reads the shared
// output record OutRegs. Each routine writes only the input fields listed for
// it; the others keep what the previous call left (bx, bp, si, di and flags
// are never written and stay 0). Every parameter is passed by reference, in
// the order given; outputs are written only as described, and nothing is
// returned as a function value. The routines raise run-time errors only from
// their text and number handling; DOS outcomes come back as register values.
// They share the two records, so one call must finish before the next begins.
#pragma once

#include <cstdint>

#include "platform/base/basic_array.h"
#include "platform/base/bytes.h"
#include "platform/int21/call_interrupt.h"

// The two register records shared by every routine, all zero at start.
extern DosRegisters InRegs;
extern DosRegisters OutRegs;

// --- Directory search and path prefix ---

// INT 21h 1Ah: makes segment:offset the disk transfer area.
// Sets ax = 1A00h, ds = segment, es = -1, dx = offset.
void SetDta(const std::int16_t& segment, const std::int16_t& offset);

// INT 21h 4Eh: starts a search for `spec`, which the caller ends with one NUL
// byte, with search attribute `attribute`. result := output ax (0 found, else
// 2, 3 or 18). Sets ax = 4E00h, ds = the data segment, es = -1, dx = the
// offset of the spec's first byte, cx = attribute.
void FindFirst(std::int16_t& result, const Bytes& spec, const std::int16_t& attribute);

// INT 21h 4Fh: continues the search of the current transfer area.
// result := output ax. Sets ax = 4F00h, ds = -1, es = -1.
void FindNext(std::int16_t& result);

// name := the bytes from position 31 of `buffer` up to the first NUL at or
// after it. Raises 5, leaving `name` alone, when there is no such NUL.
void GetDtaName(const Bytes& buffer, Bytes& name);

// prefix := the spec up to and including the last backslash that stands
// before its final character; empty without one. A spec that names a drive
// and holds no backslash at all (A:*.GIF) gives the drive (A:), so that the
// prefix names the directory the search ran in; A:X\ gives an empty prefix.
// Raises 5, leaving `prefix` alone, for an empty spec.
void GetPathPrefix(const Bytes& spec, Bytes& prefix);

// --- Further DOS queries and find-record decoding ---

// INT 21h 36h, free space of the drive named by `drive`. The drive number is
// the position at which the upper-cased text (a to z only) first occurs in
// "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0 when it does not: a single letter in either
// case selects that drive (1 = A:), an empty text A:, and a text that is not
// a run of consecutive letters of the alphabet ("C:") drive 0, the default
// drive. Sets ax = 3600h, dx = the drive number, ds = -1, es = -1.
// totalClusters := output dx, bytesPerSector := output cx, freeClusters :=
// output bx, sectorsPerCluster := output ax, each the register's 16 bits (a
// count of 32768 or more reads as negative); free bytes are free clusters x
// sectors per cluster x bytes per sector, left to the caller. When DOS
// answers ax = -1 (no such drive) none of the four is written and nothing is
// raised: a caller tells that case by presetting them.
void GetDiskFree(const Bytes& drive, std::int16_t& totalClusters, std::int16_t& bytesPerSector,
                 std::int16_t& freeClusters, std::int16_t& sectorsPerCluster);

// INT 21h 30h, the DOS version: major := AL, minor := AH of the output ax
// (5 and 0 here). Sets ax = 3000h, ds = -1, es = -1.
void GetDosVersion(std::int16_t& major, std::int16_t& minor);

// INT 21h 2Fh, the transfer area: the segment and offset last set with
// SetDta (by the caller or by a listing), or DOS's default area when none
// was set. Sets ax = 2F00h only. segment := output es; offset := output bx.
void GetDta(std::int16_t& segment, std::int16_t& offset);

// The decoders read a find record in `buffer` (normally a 128-byte transfer
// area) at its 1-based positions, words taken as unsigned, little-endian.
// They do not check that a search filled the buffer: whatever bytes stand
// there are decoded. A buffer too short for the field raises 5 before any
// output is written.

// The date word at positions 25-26: year := bits 15-9 + 1980 (1980 to 2107),
// month := bits 8-5, day := bits 4-0. Raises 5 for fewer than 26 bytes.
void DtaDate(const Bytes& buffer, std::int16_t& year, std::int16_t& month, std::int16_t& day);

// The time word at positions 23-24: hour := bits 15-11, minute := bits 10-5,
// twoSeconds := bits 4-0, the seconds in their stored form, halved (29 for
// 58 seconds). Raises 5 for fewer than 24 bytes.
void DtaTime(const Bytes& buffer, std::int16_t& hour, std::int16_t& minute, std::int16_t& twoSeconds);

// The 32-bit size at positions 27-30, least significant byte first; 2 GiB
// and more read as negative. Raises 5 for fewer than 30 bytes.
void DtaSize(const Bytes& buffer, std::int32_t& size);

// --- Directory listings into arrays ---

// Runs a whole search of `spec` (a drive, path and pattern as for FindFirst,
// but without the NUL: the routine appends one) with attribute 0, in a
// 128-byte buffer of the routine's own (one for each routine) that is
// blanked and made the transfer area at every call and left so: afterwards
// GetDta names that buffer, and a caller that goes on with a search of its
// own first makes its buffer the transfer area again with SetDta (its search
// state, in its own buffer, is untouched). `count` is not reset: for each
// match, in the order the search delivers them, it goes up by 1 and the
// element whose index equals the new count receives the match, whatever the
// array's lower bound; the element's previous content is replaced and no
// other element is written. ListNames stores the NAME.EXT name; ListNumbers
// stores the number the name begins with (read as doskit/leading_number.h
// says: decimal with sign, fraction and exponent, &H and &O prefixes,
// rounded half to even; 0 for a name that does not begin with a number).
// No match, or a directory that does not exist: count and array unchanged,
// nothing raised; the DOS result is not handed back. Raised errors end the
// listing, later matches unlisted, with the count already raised for the
// match in hand and its element unwritten: 6 for a value outside -32768 to
// 32767 (checked before the index), 9 for an index outside the array, and
// 6 for a count that would pass 32767 (the count then stays at 32767).
void ListNumbers(BasicArray<std::int16_t>& array, std::int16_t& count, const Bytes& spec);
void ListNames(BasicArray<Bytes>& array, std::int16_t& count, const Bytes& spec);
