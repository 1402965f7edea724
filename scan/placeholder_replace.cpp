#include "scan/placeholder_replace.h"

#include <cstdint>
#include <string_view>

#include "scan/placeholder_line.h"
#include "scan/program_state.h"

namespace {}  // namespace

std::string_view PlaceholderText(int pass, char (&digits)[10]) {
  std::uint32_t value = 0;
  switch (pass) {
    case 0: return std::string_view(GifHeader.bytes, 6);
    case 1: value = ScreenWidth(GifHeader); break;
    case 2: value = ScreenHeight(GifHeader); break;
    case 3: value = static_cast<std::uint32_t>(Colours); break;
    default: return ModeName;
  }
  // Digits only: no sign, no blanks, no leading zeros.
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(digits + start, sizeof digits - start);
}

namespace {

// Only a Signature holding "$" can bring its own placeholder back for ever;
// that pass searches on after the text it has just inserted instead.
InsertedText HowInserted(int pass) {
  const bool holdsDollar =
      pass == 0 && std::string_view(GifHeader.bytes, 6).find('$') != std::string_view::npos;
  return holdsDollar ? InsertedText::PassedOver : InsertedText::SearchedAgain;
}

}  // namespace

void ReplacePlaceholder(int pass) {
  if (FileInHand.placeholderAt == 0) return;
  char digits[10];
  ReplaceInLineEdit(PlaceholderText(pass, digits), HowInserted(pass));
}
