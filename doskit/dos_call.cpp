/*
 * Issues the DOS call; fill InRegs before it, and read OutRegs before the next one.
 */
#include "doskit/dos_call.h"

#include <cstdint>

#include "doskit/doskit.h"

void CallDos() {
  std::int16_t interruptNumber = 0x21;
  CallInterrupt(interruptNumber, InRegs, OutRegs);
}
