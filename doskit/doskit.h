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

#include "platform/basic_array.h"
#include "platform/bytes.h"
#include "platform/call_interrupt.h"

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
// before its final character; empty without one. A spec with a drive and no
// backslash before its final character (A:*.GIF) gives the drive (A:).
// Raises 5, leaving `prefix` alone, for an empty spec.
void GetPathPrefix(const Bytes& spec, Bytes& prefix);

// --- Further DOS queries and find-record decoding ---

// INT 21h 36h for the drive named by `drive` (a letter in either case; any
// other text that is not a run of the alphabet's letters selects the default
// drive, an empty text drive A). Sets ax = 3600h, dx = the drive number,
// ds = -1, es = -1. Leaves the four outputs alone when DOS answers ax = -1.
void GetDiskFree(const Bytes& drive, std::int16_t& totalClusters, std::int16_t& bytesPerSector,
                 std::int16_t& freeClusters, std::int16_t& sectorsPerCluster);

// INT 21h 30h: major := AL, minor := AH. Sets ax = 3000h, ds = -1, es = -1.
void GetDosVersion(std::int16_t& major, std::int16_t& minor);

// INT 21h 2Fh: the transfer area last set. Sets ax = 2F00h only.
// segment := output es; offset := output bx.
void GetDta(std::int16_t& segment, std::int16_t& offset);

// The date word at positions 25-26 of a find record. Raises 5 before any
// output for a buffer shorter than 26 bytes.
void DtaDate(const Bytes& buffer, std::int16_t& year, std::int16_t& month, std::int16_t& day);

// The time word at positions 23-24; the seconds stay in their stored form,
// halved. Raises 5 before any output for a buffer shorter than 24 bytes.
void DtaTime(const Bytes& buffer, std::int16_t& hour, std::int16_t& minute, std::int16_t& twoSeconds);

// The 32-bit size at positions 27-30. Raises 5 for a buffer shorter than 30.
void DtaSize(const Bytes& buffer, std::int32_t& size);

// --- Directory listings into arrays ---

// Runs a whole search of `spec` (no NUL: the routine appends one) with
// attribute 0 in a 128-byte buffer of the routine's own, made the transfer
// area at every call and left so. For each match `count` goes up by 1 and the
// element whose index equals the new count receives the match: its name
// (ListNames) or the number its name begins with, rounded half to even
// (ListNumbers; 6 for a value outside 16 bits, after the count was raised and
// with the element unwritten). An index outside the array raises 9.
void ListNumbers(BasicArray<std::int16_t>& array, std::int16_t& count, const Bytes& spec);
void ListNames(BasicArray<Bytes>& array, std::int16_t& count, const Bytes& spec);
