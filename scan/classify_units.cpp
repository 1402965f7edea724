// Classification: the display mode from the colours and the height, and the
// move into that mode's directory.
//
// Each branch is four units: the test of the height, the mode, the test of
// the destination, the move. A branch's units sit at fixed distances from its
// test, so one body serves all six.
#include "platform/file_services.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"
#include "scan/unit_steps.h"

namespace {

struct Branch {
  Unit test;
  int height;  // 0: any other height
  const char* mode;
  const Bytes* destination;
  Unit nextTest;  // where a failed height test goes
};

constexpr int kAnyHeight = 0;

const Branch kBranches[] = {
    {Unit::Low350Test, 350, "EGA", &DestEga, Unit::Low480Test},
    {Unit::Low480Test, 480, "VGA", &DestVga, Unit::Low200Test},
    {Unit::Low200Test, 200, "EGA", &DestEga, Unit::LowOtherTest},
    {Unit::LowOtherTest, kAnyHeight, "SVGA", &DestSvga, Unit::BuildNameField},
    {Unit::High200Test, 200, "MCGA", &DestMcga, Unit::HighOtherTest},
    {Unit::HighOtherTest, kAnyHeight, "SVGA", &DestSvga, Unit::BuildNameField},
};

enum class BranchStep { Test, Mode, TestDest, Move, Leave };

// The branches' units lie at the distances BranchStep gives, one branch
// after another, in the order of kBranches.
constexpr int kBranchStride = static_cast<int>(BranchStep::Leave) + 1;
constexpr int UnitNumber(Unit unit) { return static_cast<int>(unit); }
static_assert(UnitNumber(Unit::Low350Test) == UnitNumber(Unit::TestColours) + 1);
static_assert(UnitNumber(Unit::Low350Move) - UnitNumber(Unit::Low350Test) ==
              static_cast<int>(BranchStep::Move));
static_assert(UnitNumber(Unit::Low480Test) - UnitNumber(Unit::Low350Test) == kBranchStride);
static_assert(UnitNumber(Unit::Low200Test) - UnitNumber(Unit::Low480Test) == kBranchStride);
static_assert(UnitNumber(Unit::LowOtherTest) - UnitNumber(Unit::Low200Test) == kBranchStride);
static_assert(UnitNumber(Unit::High200Test) - UnitNumber(Unit::LowOtherTest) == kBranchStride);
static_assert(UnitNumber(Unit::HighOtherTest) - UnitNumber(Unit::High200Test) == kBranchStride);
// The last branch has no unit to leave by: the next unit is the name field.
static_assert(UnitNumber(Unit::BuildNameField) - UnitNumber(Unit::HighOtherTest) == kBranchStride - 1);

Unit Offset(Unit unit, int by) { return static_cast<Unit>(static_cast<int>(unit) + by); }

}  // namespace

const Bytes* MoveDestinationOf(Unit unit) {
  for (const Branch& branch : kBranches) {
    if (unit == Offset(branch.test, static_cast<int>(BranchStep::Move))) return branch.destination;
  }
  return nullptr;
}

Unit RunClassifyUnit(Unit unit) {
  if (unit == Unit::TestColours) {
    return Colours <= 16 ? Unit::Low350Test : Unit::High200Test;
  }
  // Find the branch whose units hold `unit`: the last one starting at or
  // before it.
  const Branch* branch = &kBranches[0];
  for (const Branch& candidate : kBranches) {
    if (candidate.test <= unit) branch = &candidate;
  }
  const auto step = static_cast<BranchStep>(static_cast<int>(unit) - static_cast<int>(branch->test));
  switch (step) {
    case BranchStep::Test:
      if (branch->height == kAnyHeight || ScreenHeight(GifHeader) == branch->height) {
        return Offset(branch->test, 1);
      }
      return branch->nextTest;
    case BranchStep::Mode: ModeName = branch->mode; return Offset(branch->test, 2);
    case BranchStep::TestDest:
      return branch->destination->empty() ? Unit::BuildNameField : Offset(branch->test, 3);
    case BranchStep::Move: {
      static Bytes from;  // their room serves every move
      static Bytes to;
      ConcatInto(from, PathPrefix, CurrentName);
      ConcatInto(to, *branch->destination, CurrentName);
      RenameFile(from, to);
      ++Tally.moved;
      return Unit::BuildNameField;
    }
    case BranchStep::Leave:
      // Reached only by resuming after a failed move.
      return Unit::BuildNameField;
  }
  return Unit::BuildNameField;
}
