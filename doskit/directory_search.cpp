// The directory search through the transfer area, the name of a find record
// and the directory prefix of a file spec.
#include "doskit/doskit.h"

#include "doskit/dos_call.h"
#include "platform/base/run_time_error.h"
#include "platform/int21/address_space.h"

DosRegisters InRegs{};
DosRegisters OutRegs{};

void SetDta(const std::int16_t& segment, const std::int16_t& offset) {
  InRegs.ax = 0x1A00;
  InRegs.ds = segment;
  InRegs.es = -1;
  InRegs.dx = offset;
  CallDos();
}

void FindFirst(std::int16_t& result, const Bytes& spec, const std::int16_t& attribute) {
  // DOS only reads the spec's bytes, and only during the call.
  RegisteredBuffer specAddress(const_cast<char*>(spec.data()), spec.size());
  InRegs.ax = 0x4E00;
  InRegs.ds = DataSegment();
  InRegs.es = -1;
  InRegs.dx = specAddress.offset();
  InRegs.cx = attribute;
  CallDos();
  result = OutRegs.ax;
}

void FindNext(std::int16_t& result) {
  InRegs.ax = 0x4F00;
  InRegs.ds = -1;
  InRegs.es = -1;
  CallDos();
  result = OutRegs.ax;
}

void GetDtaName(const Bytes& buffer, Bytes& name) {
  const int end = Instr(31, buffer, Bytes(1, '\0'));
  if (end == 0) {
    RaiseError(kErrIllegalFunctionCall);
  }
  MidInto(name, buffer, 31, end - 31);
}

void GetPathPrefix(const Bytes& spec, Bytes& prefix) {
  // The final character is never looked at: a spec ending in a backslash
  // gives the prefix up to the backslash before that one.
  const Bytes withoutLast = Left(spec, static_cast<int>(spec.size()) - 1);
  const Bytes searched = Concat(withoutLast, "\\");
  int last = 0;
  int i = 0;
  while (i <= static_cast<int>(withoutLast.size())) {
    last = i;
    i = Instr(i + 1, searched, "\\");
  }
  // A drive with no backslash at all (A:*.GIF) keeps its drive, so that the
  // prefix still names the directory that the search ran in.
  if (last == 0 && spec.size() >= 2 && spec[1] == ':' && IsAsciiLetter(spec[0]) &&
      spec.find('\\') == Bytes::npos) {
    prefix = Left(spec, 2);
    return;
  }
  prefix = Left(spec, last);
}
