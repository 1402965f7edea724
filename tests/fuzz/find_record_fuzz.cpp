// libFuzzer target: the find-record decoders, GetDtaName, GetPathPrefix and
// the leading-number reading on arbitrary buffers. Built apart from CMake,
// by `FUZZ_TARGETS=find_record tests/fuzz/run.sh full`, or by hand:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     tests/fuzz/find_record_fuzz.cpp doskit/*.cpp platform/*.cpp -o find_record_fuzz
//   ./find_record_fuzz -runs=1000000 tests/fuzz/corpus/find_record
// Beyond the sanitizers, every routine must either raise the error its
// contract names, leaving its outputs alone, or give a result that agrees
// with the buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "doskit/doskit.h"
#include "doskit/leading_number.h"
#include "platform/base/run_time_error.h"
#include "tests/support/error_of.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

unsigned ByteAt(const Bytes& buffer, std::size_t offset) {
  return static_cast<unsigned char>(buffer[offset]);
}

void CheckDecoders(const Bytes& buffer) {
  std::int16_t a = -7, b = -7, c = -7;
  const int dateError = ErrorOf([&] { DtaDate(buffer, a, b, c); });
  if (buffer.size() < 26) {
    Require(dateError == kErrIllegalFunctionCall && a == -7 && b == -7 && c == -7);
  } else {
    const unsigned word = ByteAt(buffer, 24) | ByteAt(buffer, 25) << 8;
    Require(dateError == 0 && a == static_cast<int>(1980 + (word >> 9)) &&
            b == static_cast<int>((word >> 5) & 15) && c == static_cast<int>(word & 31));
  }
  a = b = c = -7;
  const int timeError = ErrorOf([&] { DtaTime(buffer, a, b, c); });
  if (buffer.size() < 24) {
    Require(timeError == kErrIllegalFunctionCall && a == -7 && b == -7 && c == -7);
  } else {
    const unsigned word = ByteAt(buffer, 22) | ByteAt(buffer, 23) << 8;
    Require(timeError == 0 && a == static_cast<int>(word >> 11) && b == static_cast<int>((word >> 5) & 63) &&
            c == static_cast<int>(word & 31));
  }
  std::int32_t size = -7;
  const int sizeError = ErrorOf([&] { DtaSize(buffer, size); });
  if (buffer.size() < 30) {
    Require(sizeError == kErrIllegalFunctionCall && size == -7);
  } else {
    std::uint32_t expected = 0;
    std::memcpy(&expected, buffer.data() + 26, 4);  // the fuzzing host is little-endian
    Require(sizeError == 0 && static_cast<std::uint32_t>(size) == expected);
  }
}

void CheckDtaName(const Bytes& buffer) {
  Bytes name = "untouched";
  const int error = ErrorOf([&] { GetDtaName(buffer, name); });
  const std::size_t nul = buffer.size() > 30 ? buffer.find('\0', 30) : Bytes::npos;
  if (nul == Bytes::npos) {
    Require(error == kErrIllegalFunctionCall && name == "untouched");
  } else {
    Require(error == 0 && name == buffer.substr(30, nul - 30));
  }
}

void CheckPathPrefix(const Bytes& spec) {
  Bytes prefix = "untouched";
  const int error = ErrorOf([&] { GetPathPrefix(spec, prefix); });
  if (spec.empty()) {
    Require(error == kErrIllegalFunctionCall && prefix == "untouched");
    return;
  }
  Require(error == 0 && prefix.size() <= spec.size() && spec.compare(0, prefix.size(), prefix) == 0);
  // The prefix ends at the last backslash before the final character, or is
  // the drive of a spec with no backslash at all ("C:" alone gives "C:").
  const std::size_t backslash = spec.find_last_of('\\', spec.size() - 2);
  if (spec.size() >= 2 && backslash != Bytes::npos) {
    Require(prefix.size() == backslash + 1);
  } else {
    Require(prefix.empty() || prefix.size() == 2);
  }
}

// On plain decimal text short enough for a long double to hold every digit,
// the exact reading must agree with the correctly rounded library one.
bool PlainShortDecimal(const Bytes& text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  int digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      ++digits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0 && digits <= 17;
}

void CheckLeadingNumber(const Bytes& text) {
  std::int16_t value = 0;
  const int error = ErrorOf([&] { value = LeadingNumber(text); });
  Require(error == 0 || error == kErrOverflow);
  if (!PlainShortDecimal(text)) return;
  const long double expected = std::nearbyintl(std::strtold(text.c_str(), nullptr));  // ties to even
  if (expected < -32768.0L || expected > 32767.0L) {
    Require(error == kErrOverflow);
  } else {
    Require(error == 0 && value == static_cast<std::int16_t>(expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes buffer(reinterpret_cast<const char*>(data), size);
  CheckDecoders(buffer);
  CheckDtaName(buffer);
  CheckPathPrefix(buffer);
  CheckLeadingNumber(buffer);
  return 0;
}
