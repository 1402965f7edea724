#include "platform/console/key_sequences.h"

#include <cstdint>

namespace {

constexpr char kEscape = '\x1b';

bool Between(char byte, int low, int high) {
  const int value = static_cast<std::uint8_t>(byte);
  return value >= low && value <= high;
}

// Keys named by their final byte alone: "ESC [ A", "ESC O P", and the same
// with modifier parameters ("ESC [ 1 ; 5 A").
std::uint8_t ScanCodeOfFinal(char final) {
  switch (final) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'H': return 0x47;  // home
    case 'F': return 0x4F;  // end
    case 'P': return 0x3B;  // F1
    case 'Q': return 0x3C;  // F2
    case 'R': return 0x3D;  // F3
    case 'S': return 0x3E;  // F4
    case 'Z': return 0x0F;  // shift-tab
    default: return 0;
  }
}

// Keys named by the number in "ESC [ n ~"; 1, 4, 7 and 8 are home and end
// as the VT220 and rxvt families number them.
std::uint8_t ScanCodeOfNumber(int number) {
  switch (number) {
    case 1:
    case 7: return 0x47;  // home
    case 2: return 0x52;  // insert
    case 3: return 0x53;  // delete
    case 4:
    case 8: return 0x4F;   // end
    case 5: return 0x49;   // page up
    case 6: return 0x51;   // page down
    case 11: return 0x3B;  // F1 to F5
    case 12: return 0x3C;
    case 13: return 0x3D;
    case 14: return 0x3E;
    case 15: return 0x3F;
    case 17: return 0x40;  // F6 to F10
    case 18: return 0x41;
    case 19: return 0x42;
    case 20: return 0x43;
    case 21: return 0x44;
    case 23: return 0x85;  // F11
    case 24: return 0x86;  // F12
    default: return 0;
  }
}

// Digits and ";" only: private forms ("ESC [ ? ...", "ESC [ < ...") are
// reports, not keys.
bool PlainParameters(const Bytes& parameters) {
  for (char byte : parameters) {
    if (!Between(byte, '0', '9') && byte != ';') return false;
  }
  return true;
}

std::uint8_t ScanCodeOfSequence(char introducer, const Bytes& parameters, char final) {
  if (!PlainParameters(parameters)) return 0;
  if (introducer == '[' && final == '~') {
    int number = 0;
    std::size_t digits = 0;
    while (digits < parameters.size() && parameters[digits] != ';') {
      if (digits == 3) return 0;
      number = number * 10 + (parameters[digits] - '0');
      ++digits;
    }
    return digits == 0 ? 0 : ScanCodeOfNumber(number);
  }
  return ScanCodeOfFinal(final);
}

DecodedKey Key(std::size_t length, std::uint8_t scanCode) {
  if (scanCode == 0) return DecodedKey{length, Bytes()};
  return DecodedKey{length, Bytes{'\0', static_cast<char>(scanCode)}};
}

DecodedKey Incomplete(const Bytes& input, MoreInput more) {
  if (more == MoreInput::MayFollow) return DecodedKey{0, Bytes()};
  return DecodedKey{input.size(), Bytes()};
}

}  // namespace

DecodedKey DecodeKey(const Bytes& input, MoreInput more) {
  if (input[0] != kEscape) return DecodedKey{1, input.substr(0, 1)};
  if (input.size() == 1) {
    if (more == MoreInput::MayFollow) return DecodedKey{0, Bytes()};
    return DecodedKey{1, Bytes(1, kEscape)};
  }
  const char introducer = input[1];
  if (introducer != '[' && introducer != 'O') return DecodedKey{1, Bytes(1, kEscape)};

  std::size_t next = 2;
  if (introducer == '[' && next < input.size() && input[next] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (input.size() < 4) return Incomplete(input, more);
    const char final = input[3];
    if (!Between(final, 0x40, 0x7E)) return DecodedKey{3, Bytes()};
    return Key(4, Between(final, 'A', 'E') ? static_cast<std::uint8_t>(0x3B + (final - 'A')) : 0);
  }
  const std::size_t parametersStart = next;
  while (next < input.size() && Between(input[next], 0x30, 0x3F)) ++next;
  const std::size_t parametersEnd = next;
  while (next < input.size() && Between(input[next], 0x20, 0x2F)) ++next;
  if (next == input.size()) return Incomplete(input, more);
  const char final = input[next];
  if (!Between(final, 0x40, 0x7E)) return DecodedKey{next, Bytes()};
  if (next > parametersEnd) return DecodedKey{next + 1, Bytes()};
  const Bytes parameters = input.substr(parametersStart, parametersEnd - parametersStart);
  return Key(next + 1, ScanCodeOfSequence(introducer, parameters, final));
}
