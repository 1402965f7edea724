// The leading number of a name: VAL's reading, rounded half to even.
#include "doskit/leading_number.h"

#include <algorithm>
#include <cstddef>

#include "platform/base/run_time_error.h"

namespace {

// Any exponent beyond this already takes every nonzero value out of 16 bits
// (or below one half); capping it keeps the arithmetic finite for any text.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// A rounded value that fits has at most five integer digits; the sixth kept
// digit is the one that decides the rounding.
constexpr int kKeptDigits = 6;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base` (8 or 16); -1 when it is none.
int RadixDigit(char c, unsigned base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 16) {
    if (c >= '8' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  }
  return -1;
}

// The decimal digits of a number without their leading zeros. Only the first
// few are kept; the rest matter only for their count and for being nonzero.
struct Significand {
  char kept[kKeptDigits] = {};
  std::int64_t count = 0;
  bool nonzeroBeyondKept = false;

  void Add(char digit) {
    if (count == 0 && digit == '0') return;
    if (count < kKeptDigits) {
      kept[count] = digit;
    } else if (digit != '0') {
      nonzeroBeyondKept = true;
    }
    ++count;
  }

  // The digit at `index` (from 0); zeros past the last one. Only indexes
  // below kKeptDigits are asked for.
  int DigitAt(std::int64_t index) const { return index < count ? kept[index] - '0' : 0; }

  bool NonzeroFrom(std::int64_t index) const {
    for (std::int64_t i = index; i < std::min<std::int64_t>(count, kKeptDigits); ++i) {
      if (kept[i] != '0') return true;
    }
    return nonzeroBeyondKept;
  }
};

std::int16_t ToInteger(std::int64_t value) {
  if (value < -32768 || value > 32767) {
    RaiseError(kErrOverflow);
  }
  return static_cast<std::int16_t>(value);
}

// &H, &O or & and octal digits: the 16-bit word of the digits.
std::int16_t ReadRadix(const Bytes& text) {
  std::size_t at = 1;
  unsigned base = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    base = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  std::uint32_t word = 0;
  for (; at < text.size(); ++at) {
    const int digit = RadixDigit(text[at], base);
    if (digit < 0) break;
    word = word * base + static_cast<std::uint32_t>(digit);
    if (word > 0xFFFF) {
      RaiseError(kErrOverflow);
    }
  }
  // Words above 7FFFh are the negative integers of the same bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
}

std::int16_t ReadDecimal(const Bytes& text) {
  const std::size_t size = text.size();
  std::size_t at = 0;
  bool negative = false;
  if (at < size && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  Significand digits;
  bool sawDigit = false;
  std::int64_t fractionDigits = 0;
  for (; at < size && IsDecimalDigit(text[at]); ++at) {
    sawDigit = true;
    digits.Add(text[at]);
  }
  if (at < size && text[at] == '.') {
    for (++at; at < size && IsDecimalDigit(text[at]); ++at) {
      sawDigit = true;
      digits.Add(text[at]);
      ++fractionDigits;
    }
  }
  if (!sawDigit) return 0;

  std::int64_t exponent = 0;
  if (at < size && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    bool negativeExponent = false;
    ++at;
    if (at < size && (text[at] == '+' || text[at] == '-')) {
      negativeExponent = text[at] == '-';
      ++at;
    }
    for (; at < size && IsDecimalDigit(text[at]); ++at) {
      exponent = std::min(exponent * 10 + (text[at] - '0'), kExponentCap);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (digits.count == 0) return 0;

  // The value is the significant digits times 10 to the power `scale`, so
  // that `integerDigits` of them stand before the decimal point.
  const std::int64_t scale = exponent - std::min(fractionDigits, kExponentCap);
  const std::int64_t integerDigits = digits.count + scale;
  if (integerDigits > 5) {
    RaiseError(kErrOverflow);
  }
  if (integerDigits < 0) return 0;  // below 0.1

  std::int64_t magnitude = 0;
  for (std::int64_t i = 0; i < integerDigits; ++i) {
    magnitude = magnitude * 10 + digits.DigitAt(i);
  }
  const int roundingDigit = digits.DigitAt(integerDigits);
  const bool roundUp = roundingDigit > 5 ||
                       (roundingDigit == 5 && (digits.NonzeroFrom(integerDigits + 1) || magnitude % 2 == 1));
  if (roundUp) ++magnitude;
  return ToInteger(negative ? -magnitude : magnitude);
}

}  // namespace

std::int16_t LeadingNumber(const Bytes& text) {
  if (!text.empty() && text[0] == '&') return ReadRadix(text);
  return ReadDecimal(text);
}
