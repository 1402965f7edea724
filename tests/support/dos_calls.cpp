/*
 * Runs DOS directory searches and file reads for tests through the program's own interrupt and
 * file services. A search names its transfer area before each find call, and the record is then
 * read from that area's bytes. Both the area and the file spec are registered buffers, addressed
 * by offset in the data segment.
 */
#include "tests/support/dos_calls.h"

#include <cstdlib>

#include "platform/file_services.h"
#include "platform/int21/address_space.h"
#include "platform/int21/call_interrupt.h"
#include "platform/int21/dos_view.h"
#include "platform/int21/dos_view_testing.h"

namespace {

DosRegisters Call(DosRegisters in) {
  std::int16_t interrupt = 0x21;
  DosRegisters out{};
  CallInterrupt(interrupt, in, out);
  return out;
}

void SetTransferArea(TransferArea& area) {
  DosRegisters in{};
  in.ax = 0x1A00;
  in.ds = DataSegment();
  in.es = -1;
  in.dx = area.offset;
  Call(in);
}

}  // namespace

void MapDrives(const std::string& map) {
  setenv("PRUVO_DRIVES", map.c_str(), 1);
  ResetDosView();
}

// The offset refers to the string's own storage, so bytes is declared first and must not be
// resized while the area lives.
TransferArea::TransferArea() : bytes(128, ' '), offset(RegisterBuffer(bytes.data(), bytes.size())) {}

TransferArea::~TransferArea() { ReleaseBuffer(offset); }

std::int16_t FindFirstIn(TransferArea& area, const std::string& spec, std::int16_t attribute) {
  SetTransferArea(area);
  // DOS reads the spec up to a NUL, so one is added and counted in the registered size.
  std::string text = spec + '\0';
  RegisteredBuffer specAddress(text.data(), text.size());
  DosRegisters in{};
  in.ax = 0x4E00;
  in.ds = DataSegment();
  in.es = -1;
  in.dx = specAddress.offset();
  in.cx = attribute;
  return Call(in).ax;
}

std::int16_t FindNextIn(TransferArea& area) {
  SetTransferArea(area);
  DosRegisters in{};
  in.ax = 0x4F00;
  in.ds = -1;
  in.es = -1;
  return Call(in).ax;
}

std::string RecordName(const TransferArea& area) {
  // With "A.GIF" at 30 to 34 and the NUL at 35, the length is 5; without a NUL the rest of the
  // area is taken.
  const std::size_t end = area.bytes.find('\0', 30);
  return area.bytes.substr(30, end == std::string::npos ? std::string::npos : end - 30);
}

std::vector<std::string> SearchNames(const std::string& spec, std::int16_t attribute) {
  TransferArea area;
  std::vector<std::string> names;
  for (std::int16_t result = FindFirstIn(area, spec, attribute); result == 0; result = FindNextIn(area)) {
    names.push_back(RecordName(area));
  }
  return names;
}

std::string ReadThroughDos(const std::string& path) {
  const std::int16_t number = FreeFileNumber();
  OpenFile(path, number);
  std::string bytes(4096, '\0');
  const std::int32_t count = ReadAt(number, 1, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  CloseFile(number);
  bytes.resize(static_cast<std::size_t>(count));
  return bytes;
}
