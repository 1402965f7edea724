// Classification: the display mode from the colours and the height, and the
// move into that mode's directory.
//
// Each branch is the test of the height, the mode, the test of the
// destination and the move, and but for the last a unit to leave by; one
// body serves all six, each naming its own units.
#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/file_services.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"
#include "scan/unit_steps.h"

namespace {

enum class BranchStep { Test, Mode, TestDest, Move, Leave };
constexpr int kBranchSteps = static_cast<int>(BranchStep::Leave) + 1;

struct Branch {
  Unit units[kBranchSteps];  // in the order of BranchStep; the last branch leaves by the name field
  int height;                // 0: any other height
  std::string_view mode;
  const Bytes* destination;
  Unit nextTest;  // where a failed height test goes
};

constexpr int kAnyHeight = 0;

constexpr Branch kBranches[] = {
    {{Unit::Low350Test, Unit::Low350Mode, Unit::Low350TestDest, Unit::Low350Move, Unit::Low350Leave},
     350,
     "EGA",
     &DestEga,
     Unit::Low480Test},
    {{Unit::Low480Test, Unit::Low480Mode, Unit::Low480TestDest, Unit::Low480Move, Unit::Low480Leave},
     480,
     "VGA",
     &DestVga,
     Unit::Low200Test},
    {{Unit::Low200Test, Unit::Low200Mode, Unit::Low200TestDest, Unit::Low200Move, Unit::Low200Leave},
     200,
     "EGA",
     &DestEga,
     Unit::LowOtherTest},
    {{Unit::LowOtherTest, Unit::LowOtherMode, Unit::LowOtherTestDest, Unit::LowOtherMove,
      Unit::LowOtherLeave},
     kAnyHeight,
     "SVGA",
     &DestSvga,
     Unit::BuildNameField},
    {{Unit::High200Test, Unit::High200Mode, Unit::High200TestDest, Unit::High200Move, Unit::High200Leave},
     200,
     "MCGA",
     &DestMcga,
     Unit::HighOtherTest},
    {{Unit::HighOtherTest, Unit::HighOtherMode, Unit::HighOtherTestDest, Unit::HighOtherMove,
      Unit::BuildNameField},
     kAnyHeight,
     "SVGA",
     &DestSvga,
     Unit::BuildNameField},
};

constexpr int kBranchCount = sizeof kBranches / sizeof kBranches[0];

constexpr Unit Step(const Branch& branch, BranchStep step) { return branch.units[static_cast<int>(step)]; }

// The branches' units stand in the written order as in the table, from the
// first branch's test on, so a unit's place there names its branch and step.
constexpr int kFirstBranchUnit = static_cast<int>(Unit::Low350Test);

constexpr bool UnitsStandAsTheTable() {
  for (int at = 0; at < kBranchCount; ++at) {
    for (int index = 0; index < kBranchSteps; ++index) {
      const bool lastLeave = at == kBranchCount - 1 && index == kBranchSteps - 1;
      if (!lastLeave &&
          static_cast<int>(kBranches[at].units[index]) != kFirstBranchUnit + at * kBranchSteps + index)
        return false;
    }
  }
  return true;
}
static_assert(UnitsStandAsTheTable());

// A step's body: runs that step of `branch` and names the unit that runs
// next.
using StepBody = Unit (*)(const Branch& branch);

Unit TestHeight(const Branch& branch) {
  if (branch.height == kAnyHeight || ScreenHeight(GifHeader) == branch.height) {
    return Step(branch, BranchStep::Mode);
  }
  return branch.nextTest;
}

Unit TakeMode(const Branch& branch) {
  // Emptied and appended to, as MidInto makes a text (platform/base/bytes.cpp).
  ModeName.clear();
  ModeName.append(branch.mode);
  return Step(branch, BranchStep::TestDest);
}

Unit TestDestination(const Branch& branch) {
  return branch.destination->empty() ? Unit::BuildNameField : Step(branch, BranchStep::Move);
}

Unit MoveIntoDestination(const Branch& branch) {
  static Bytes from;  // their room serves every move
  static Bytes to;
  ConcatInto(from, PathPrefix, CurrentName);
  ConcatInto(to, *branch.destination, CurrentName);
  RenameFile(from, to);
  ++Tally.moved;
  return Unit::BuildNameField;
}

Unit Leave(const Branch&) {
  // Reached only by resuming after a failed move.
  return Unit::BuildNameField;
}

constexpr StepBody BodyOfStep(BranchStep step) {
  switch (step) {
    case BranchStep::Test: return TestHeight;
    case BranchStep::Mode: return TakeMode;
    case BranchStep::TestDest: return TestDestination;
    case BranchStep::Move: return MoveIntoDestination;
    case BranchStep::Leave: return Leave;
  }
  return nullptr;
}

// BodyOfStep of every step, found by the step's number: each step is a call
// through it, as each unit is (scan/scan_units.cpp), so that no step pays for
// the frame of the move.
constexpr std::array<StepBody, kBranchSteps> kStepBodies = [] {
  std::array<StepBody, kBranchSteps> bodies{};
  for (int index = 0; index < kBranchSteps; ++index)
    bodies[index] = BodyOfStep(static_cast<BranchStep>(index));
  return bodies;
}();

}  // namespace

const Bytes* MoveDestinationOf(Unit unit) {
  for (const Branch& branch : kBranches) {
    if (unit == Step(branch, BranchStep::Move)) return branch.destination;
  }
  return nullptr;
}

Unit RunClassifyUnit(Unit unit) {
  if (unit == Unit::TestColours) {
    return Colours <= 16 ? Unit::Low350Test : Unit::High200Test;
  }
  const int place = static_cast<int>(unit) - kFirstBranchUnit;
  // scan/scan_units.cpp hands only the units of the table here.
  if (place < 0 || place >= kBranchCount * kBranchSteps) std::abort();
  const Branch& branch = kBranches[place / kBranchSteps];
  const int index = place % kBranchSteps;
  if (branch.units[index] != unit) std::abort();
  return kStepBodies[index](branch);
}
