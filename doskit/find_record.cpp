// The date, time and size fields of a find record.
#include "doskit/doskit.h"
#include "platform/base/run_time_error.h"

namespace {

// The byte at `offset` (from 0), taken as unsigned.
std::uint32_t ByteAt(const Bytes& buffer, std::size_t offset) {
  return static_cast<unsigned char>(buffer[offset]);
}

std::uint16_t WordAt(const Bytes& buffer, std::size_t offset) {
  return static_cast<std::uint16_t>(ByteAt(buffer, offset) | ByteAt(buffer, offset + 1) << 8);
}

void RequireLength(const Bytes& buffer, std::size_t length) {
  if (buffer.size() < length) {
    RaiseError(kErrIllegalFunctionCall);
  }
}

}  // namespace

void DtaDate(const Bytes& buffer, std::int16_t& year, std::int16_t& month, std::int16_t& day) {
  RequireLength(buffer, 26);
  const std::uint16_t word = WordAt(buffer, 24);
  year = static_cast<std::int16_t>((word >> 9) + 1980);
  month = static_cast<std::int16_t>((word & 0x01E0) / 0x20);
  day = static_cast<std::int16_t>(word & 0x001F);
}

void DtaTime(const Bytes& buffer, std::int16_t& hour, std::int16_t& minute, std::int16_t& twoSeconds) {
  RequireLength(buffer, 24);
  const std::uint16_t word = WordAt(buffer, 22);
  hour = static_cast<std::int16_t>(word >> 11);
  minute = static_cast<std::int16_t>((word & 0x07E0) / 0x20);
  twoSeconds = static_cast<std::int16_t>(word & 0x001F);
}

void DtaSize(const Bytes& buffer, std::int32_t& size) {
  RequireLength(buffer, 30);
  const std::uint32_t value =
      ByteAt(buffer, 26) | ByteAt(buffer, 27) << 8 | ByteAt(buffer, 28) << 16 | ByteAt(buffer, 29) << 24;
  // Sizes of 2 GiB and more read as negative, as the signed 32-bit field holds them.
  size = static_cast<std::int32_t>(value);
}
