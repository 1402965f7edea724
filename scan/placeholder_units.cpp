// The five placeholder passes over the report line: $V, $X, $Y, $C and $M,
// in that order. Each pass replaces every occurrence, searching again from
// the start of the line after each replacement, so a placeholder that a
// replacement or the file name brought in is filled in by its own pass.
#include <string_view>

#include "scan/program_state.h"
#include "scan/unit_steps.h"

namespace {

enum class PassStep { Find, Test, Replace, FindAgain, Loop };

constexpr int kUnitsPerPass = 5;
constexpr int kPassCount = 5;
constexpr std::string_view kPlaceholders[kPassCount] = {"$V", "$X", "$Y", "$C", "$M"};
constexpr int kPlaceholderLength = 2;

// The replacement text of a pass, in `digits` when it is a number.
std::string_view Replacement(int pass, char (&digits)[10]) {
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

// Only a Signature holding "$" can bring its own placeholder back for ever;
// that pass searches on after the text it has just inserted instead.
bool SearchesOnAfterInsert(int pass) {
  return pass == 0 && std::string_view(GifHeader.bytes, 6).find('$') != std::string_view::npos;
}

Unit PassUnit(int pass, PassStep step) {
  return static_cast<Unit>(static_cast<int>(Unit::FindV) + pass * kUnitsPerPass + static_cast<int>(step));
}

}  // namespace

Unit RunPlaceholderUnit(Unit unit) {
  const int index = static_cast<int>(unit) - static_cast<int>(Unit::FindV);
  const int pass = index / kUnitsPerPass;
  const auto step = static_cast<PassStep>(index % kUnitsPerPass);
  const std::string_view placeholder = kPlaceholders[pass];
  switch (step) {
    case PassStep::Find:
      Pass.placeholderAt = Instr(1, ReportLine, placeholder);
      Pass.searchFrom = 1;
      return PassUnit(pass, PassStep::Test);
    case PassStep::Test:
      if (Pass.placeholderAt == 0) {
        return pass + 1 < kPassCount ? PassUnit(pass + 1, PassStep::Find) : Unit::PrintReport;
      }
      return PassUnit(pass, PassStep::Replace);
    case PassStep::Replace: {
      // The line is rebuilt in place: the new line needs room in the store
      // first, and when there is none the line stays as it was.
      char digits[10];
      const std::string_view replacement = Replacement(pass, digits);
      const int at = Pass.placeholderAt;
      ReserveTextStore(ReportLine.size() - kPlaceholderLength + replacement.size());
      ReportLine.replace(static_cast<std::size_t>(at - 1), kPlaceholderLength, replacement.data(),
                         replacement.size());
      if (SearchesOnAfterInsert(pass)) {
        Pass.searchFrom = at + static_cast<int>(replacement.size());
      }
      return PassUnit(pass, PassStep::FindAgain);
    }
    case PassStep::FindAgain:
      Pass.placeholderAt = Instr(Pass.searchFrom, ReportLine, placeholder);
      return PassUnit(pass, PassStep::Loop);
    case PassStep::Loop:
      return PassUnit(pass, PassStep::Test);
  }
  return Unit::PrintReport;
}
