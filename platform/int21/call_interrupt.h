// The register record and the software-interrupt call through which the
// toolkit reaches DOS.
#pragma once

#include <cstdint>

// Ten 16-bit fields, in this order. A DOS function number goes into the high
// byte of ax. In ds and es, -1 stands for the program's own data segment.
struct DosRegisters {
  std::int16_t ax;
  std::int16_t bx;
  std::int16_t cx;
  std::int16_t dx;
  std::int16_t bp;
  std::int16_t si;
  std::int16_t di;
  std::int16_t flags;
  std::int16_t ds;
  std::int16_t es;
};

inline constexpr std::int16_t kCarryFlag = 0x0001;
inline constexpr std::int16_t kFlagsLoadMask = 0x0FD5;

// Issues software interrupt `interruptNumber` with the registers of `inRegs`
// and stores the registers after it into `outRegs`. A number outside 0 to 255
// becomes -1 and nothing is issued; `outRegs` is then not written. Only
// interrupt 21h is served (functions 1Ah, 2Fh, 30h, 36h, 4Eh, 4Fh); any other
// function answers ax = 1 (invalid function) with the carry flag set, and any
// other interrupt returns the registers as they were loaded.
void CallInterrupt(std::int16_t& interruptNumber, DosRegisters& inRegs, DosRegisters& outRegs);
