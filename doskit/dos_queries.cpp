// Free disk space, DOS version and the current transfer area.
#include "doskit/doskit.h"

#include "doskit/dos_call.h"

void GetDiskFree(const Bytes& drive, std::int16_t& totalClusters, std::int16_t& bytesPerSector,
                 std::int16_t& freeClusters, std::int16_t& sectorsPerCluster) {
  // The position in the alphabet is the drive number, so "C:" (not a run of
  // the alphabet) gives 0, the default drive, and "" gives 1.
  const Bytes upperDrive = UpperAscii(drive);
  InRegs.ax = 0x3600;
  InRegs.dx = static_cast<std::int16_t>(Instr(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", upperDrive));
  InRegs.ds = -1;
  InRegs.es = -1;
  CallDos();
  if (OutRegs.ax == -1) return;  // no such drive
  totalClusters = OutRegs.dx;
  bytesPerSector = OutRegs.cx;
  freeClusters = OutRegs.bx;
  sectorsPerCluster = OutRegs.ax;
}

void GetDosVersion(std::int16_t& major, std::int16_t& minor) {
  InRegs.ax = 0x3000;
  InRegs.ds = -1;
  InRegs.es = -1;
  CallDos();
  const auto ax = static_cast<std::uint16_t>(OutRegs.ax);
  major = static_cast<std::int16_t>(ax & 0xFF);
  minor = static_cast<std::int16_t>(ax >> 8);
}

void GetDta(std::int16_t& segment, std::int16_t& offset) {
  InRegs.ax = 0x2F00;
  CallDos();
  segment = OutRegs.es;
  offset = OutRegs.bx;
}
