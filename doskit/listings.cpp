// Whole directory searches into the caller's arrays.
#include <algorithm>
#include <cstddef>

#include "doskit/doskit.h"
#include "doskit/leading_number.h"
#include "platform/base/run_time_error.h"
#include "platform/int21/address_space.h"

namespace {

constexpr std::size_t kListBufferSize = 128;

// Each routine's own transfer area. Made once and only ever overwritten in
// place, never reallocated: DOS writes into it by address, and it stays the
// transfer area after the routine returns.
Bytes NumbersBuffer(kListBufferSize, ' ');
Bytes NamesBuffer(kListBufferSize, ' ');

// Blanks `buffer`, makes it the transfer area and begins the search of
// `spec` in it.
void StartListing(Bytes& buffer, const Bytes& spec, std::int16_t& result) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  const std::int16_t segment = DataSegment();
  const std::int16_t offset = RegisterBuffer(buffer.data(), buffer.size());
  SetDta(segment, offset);
  const Bytes terminatedSpec = Concat(spec, Bytes(1, '\0'));
  const std::int16_t ordinaryFiles = 0;
  FindFirst(result, terminatedSpec, ordinaryFiles);
}

// The count is a 16-bit integer: going past 32767 is an overflow, not a wrap.
void RaiseCount(std::int16_t& count) {
  if (count == 32767) {
    RaiseError(kErrOverflow);
  }
  ++count;
}

}  // namespace

void ListNumbers(BasicArray<std::int16_t>& array, std::int16_t& count, const Bytes& spec) {
  std::int16_t result = 0;
  StartListing(NumbersBuffer, spec, result);
  while (result == 0) {
    RaiseCount(count);
    Bytes name;
    GetDtaName(NumbersBuffer, name);
    const std::int16_t value = LeadingNumber(name);
    array.At(count) = value;
    FindNext(result);
  }
}

void ListNames(BasicArray<Bytes>& array, std::int16_t& count, const Bytes& spec) {
  std::int16_t result = 0;
  StartListing(NamesBuffer, spec, result);
  while (result == 0) {
    RaiseCount(count);
    Bytes name;
    GetDtaName(NamesBuffer, name);
    array.At(count) = name;
    FindNext(result);
  }
}
