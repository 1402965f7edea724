// The INT 21h dispatcher: one case per function, unpacking the registers,
// calling the DOS view, and setting the result registers.
#include "platform/int21/call_interrupt.h"

#include "platform/dosfs/names/dos_errors.h"
#include "platform/int21/address_space.h"
#include "platform/int21/dos_view.h"

namespace {

constexpr std::int16_t kDosServices = 0x21;

std::uint8_t HighByte(std::int16_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}
std::uint8_t LowByte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::int16_t Word(std::uint16_t value) { return static_cast<std::int16_t>(value); }

// The result of a function that reports through ax and the carry flag: ax
// 0 and the carry clear, or the code in ax and the carry set.
void SetResult(DosRegisters& regs, DosFailure result) {
  regs.ax = Word(result.code);
  const auto flags = static_cast<std::uint16_t>(regs.flags);
  const auto carry = static_cast<std::uint16_t>(kCarryFlag);
  regs.flags = Word(static_cast<std::uint16_t>(IsFailure(result) ? flags | carry : flags & ~carry));
}

void ServeDos(DosRegisters& regs) {
  switch (HighByte(regs.ax)) {
    case 0x1A:  // Set disk transfer area address (DS:DX)
      DosSetTransferArea(DosAddress{regs.ds, regs.dx});
      break;
    case 0x2F: {  // Get disk transfer area address (ES:BX)
      const DosAddress area = DosTransferArea();
      regs.es = area.segment;
      regs.bx = area.offset;
      break;
    }
    case 0x30:  // Get DOS version (AL major, AH minor; BH OEM, BL:CX serial)
      regs.ax = Word(static_cast<std::uint16_t>(kDosMinorVersion << 8 | kDosMajorVersion));
      regs.bx = 0;
      regs.cx = 0;
      break;
    case 0x36: {  // Get free disk space (DL drive; AX sectors per cluster, BX free, CX bytes per sector, DX
                  // total)
      DiskGeometry geometry;
      // This function tells a failure by ax FFFFh alone.
      if (IsFailure(DosDiskFree(LowByte(regs.dx), geometry))) {
        regs.ax = -1;
        break;
      }
      regs.ax = Word(geometry.sectorsPerCluster);
      regs.bx = Word(geometry.freeClusters);
      regs.cx = Word(geometry.bytesPerSector);
      regs.dx = Word(geometry.totalClusters);
      break;
    }
    case 0x4E:  // Find first matching file (DS:DX spec, CX attribute)
      SetResult(regs, DosFindFirst(DosAddress{regs.ds, regs.dx}, static_cast<std::uint16_t>(regs.cx)));
      break;
    case 0x4F:  // Find next matching file
      SetResult(regs, DosFindNext());
      break;
    default: SetResult(regs, DosError(kDosInvalidFunction)); break;
  }
}

}  // namespace

void CallInterrupt(std::int16_t& interruptNumber, DosRegisters& inRegs, DosRegisters& outRegs) {
  if (interruptNumber < 0 || interruptNumber > 255) {
    interruptNumber = -1;
    return;
  }
  DosRegisters regs = inRegs;
  if (regs.ds == -1) regs.ds = DataSegment();
  if (regs.es == -1) regs.es = DataSegment();
  regs.flags = static_cast<std::int16_t>(regs.flags & kFlagsLoadMask);
  if (interruptNumber == kDosServices) ServeDos(regs);
  outRegs = regs;
}
