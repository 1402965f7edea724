// A captured console, a fixed clock and an installed trap, for tests of the
// program's routines outside a whole run.
#pragma once

#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/base/clock_testing.h"
#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "platform/fault_seam_testing.h"
#include "scan/error_trap.h"

class TrapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleStartCapture();
    SetClock(DosDate{1991, 3, 15}, DosTime{14, 5, 9, 30});
    InstallTrap();
  }
  void TearDown() override {
    ClearClock();
    ClearFaults();
  }
};
