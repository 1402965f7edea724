// The five placeholder passes over the report line: $V, $X, $Y, $C and $M,
// in that order. Each pass replaces every occurrence, searching again after
// each replacement, so a placeholder that a replacement or the file name
// brought in is filled in by its own pass. The line under a pass is kept in
// LineEdit and becomes ReportLine again when the pass finds no more.
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/base/text_store.h"
#include "scan/error_trap.h"
#include "scan/placeholder_line.h"
#include "scan/placeholder_replace.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"

namespace {

enum class PassStep : std::uint8_t { Find, Test, Replace, FindAgain, Loop };

constexpr int kUnitsPerPass = 5;
constexpr int kPassCount = kPlaceholderPassCount;
constexpr std::string_view kPlaceholders[kPassCount] = {"$V", "$X", "$Y", "$C", "$M"};

// The passes' units lie in units.h in the order PassStep gives, one pass
// after another, the report's printing right after the last.
constexpr int UnitNumber(Unit unit) { return static_cast<int>(unit); }
static_assert(kUnitsPerPass == static_cast<int>(PassStep::Loop) + 1);
static_assert(UnitNumber(Unit::LoopV) - UnitNumber(Unit::FindV) == static_cast<int>(PassStep::Loop));
static_assert(UnitNumber(Unit::FindX) - UnitNumber(Unit::FindV) == kUnitsPerPass);
static_assert(UnitNumber(Unit::FindM) - UnitNumber(Unit::FindV) == (kPassCount - 1) * kUnitsPerPass);
static_assert(UnitNumber(Unit::PrintReport) - UnitNumber(Unit::FindV) == kPassCount * kUnitsPerPass);

Unit PassUnit(int pass, PassStep step) {
  return static_cast<Unit>(static_cast<int>(Unit::FindV) + pass * kUnitsPerPass + static_cast<int>(step));
}

// Each unit's pass and step, looked up rather than worked out: 30 units run
// for a file.
struct PassAndStep {
  std::uint8_t pass;
  PassStep step;
};

constexpr auto kPassAndStep = [] {
  std::array<PassAndStep, kPassCount * kUnitsPerPass> table{};
  for (int index = 0; index < kPassCount * kUnitsPerPass; ++index) {
    table[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(index / kUnitsPerPass),
                                              static_cast<PassStep>(index % kUnitsPerPass)};
  }
  return table;
}();

// The steps of a pass, each the body of one unit.
inline void FindFirstOccurrence(int pass) {
  StartLineEdit();
  FileInHand.placeholderAt = FindInLineEdit(kPlaceholders[pass]);
}

// True when the pass is over (its line then stands in ReportLine).
inline bool PassIsOver() {
  if (FileInHand.placeholderAt != 0) return false;
  FinishLineEdit();
  return true;
}

inline void FindNextOccurrence(int pass) { FileInHand.placeholderAt = FindInLineEdit(kPlaceholders[pass]); }

inline Unit AfterPass(int pass) {
  return pass + 1 < kPassCount ? PassUnit(pass + 1, PassStep::Find) : Unit::PrintReport;
}

}  // namespace

Unit RunPlaceholderUnit(Unit unit) {
  const PassAndStep at =
      kPassAndStep[static_cast<std::size_t>(static_cast<int>(unit) - static_cast<int>(Unit::FindV))];
  const int pass = at.pass;
  switch (at.step) {
    case PassStep::Find: FindFirstOccurrence(pass); return PassUnit(pass, PassStep::Test);
    case PassStep::Test: return PassIsOver() ? AfterPass(pass) : PassUnit(pass, PassStep::Replace);
    case PassStep::Replace: ReplacePlaceholder(pass); return PassUnit(pass, PassStep::FindAgain);
    case PassStep::FindAgain: FindNextOccurrence(pass); return PassUnit(pass, PassStep::Loop);
    case PassStep::Loop: return PassUnit(pass, PassStep::Test);
  }
  return Unit::PrintReport;
}

namespace {

// The five passes made by one scan of the line, where that gives what they
// give: when no text a pass puts in can make a placeholder that was not
// there. Texts put in hold no "$" (digits, mode names, and here a
// Signature without one), so a new placeholder could only form after a
// "$" that stands right before an occurrence: a line without "$$" has
// none. Every occurrence is then replaced by its pass's text, whatever the
// order of the passes. Made beside the line, so that a "$$" found on the
// way, or a store without room, leaves the line to the passes. Taken only
// where none of the passes' units can fail (no planted fault, no repeated
// failure counted), so no unit's failure is left unreported. The plain scan
// of bench/run.sh fills its default template this way: about 1,500
// instructions a file less than the five passes.
bool FillInOneScan() {
  if (TextStoreCheck != nullptr || RepeatedFailuresCounted) return false;
  const std::string_view signature(GifHeader.bytes, 6);
  if (signature.find('$') != std::string_view::npos) return false;
  char digits[kPassCount][10];
  std::string_view texts[kPassCount];
  for (int pass = 0; pass < kPassCount; ++pass) texts[pass] = PlaceholderText(pass, digits[pass]);
  const char* const line = ReportLine.data();
  const std::size_t size = ReportLine.size();
  Bytes& made = LineEdit.done;
  try {
    made.clear();
    std::size_t from = 0;
    for (;;) {
      const void* found = from < size ? std::memchr(line + from, '$', size - from) : nullptr;
      if (found == nullptr || static_cast<const char*>(found) + 1 == line + size) {
        made.append(line + from, size - from);
        break;
      }
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - line);
      const char letter = line[at + 1];
      if (letter == '$') return false;
      int pass = 0;
      while (pass < kPassCount && kPlaceholders[pass][1] != letter) ++pass;
      if (pass == kPassCount) {
        made.append(line + from, at + 1 - from);
        from = at + 1;
        continue;
      }
      made.append(line + from, at - from);
      made.append(texts[pass]);
      from = at + 2;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  ReportLine.swap(made);
  StartLineEdit();
  FileInHand.placeholderAt = 0;
  return true;
}

}  // namespace

Unit RunPlaceholderPasses(Unit& unit) {
  unit = Unit::FindV;
  if (FillInOneScan()) {
    unit = PassUnit(kPassCount - 1, PassStep::Test);
    return Unit::PrintReport;
  }
  // Each unit is marked completed as the next begins; the runner marks the
  // last one, and hands a failure to the trap with `unit` as it then stands.
  for (int pass = 0; pass < kPassCount; ++pass) {
    if (pass > 0) {
      UnitCompleted(unit);
      unit = PassUnit(pass, PassStep::Find);
    }
    FindFirstOccurrence(pass);
    UnitCompleted(unit);
    unit = PassUnit(pass, PassStep::Test);
    while (!PassIsOver()) {
      UnitCompleted(unit);
      unit = PassUnit(pass, PassStep::Replace);
      ReplacePlaceholder(pass);
      UnitCompleted(unit);
      unit = PassUnit(pass, PassStep::FindAgain);
      FindNextOccurrence(pass);
      UnitCompleted(unit);
      unit = PassUnit(pass, PassStep::Loop);
      UnitCompleted(unit);
      unit = PassUnit(pass, PassStep::Test);
    }
  }
  return Unit::PrintReport;
}
