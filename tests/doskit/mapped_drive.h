// A fresh temporary directory mapped as drive D: for one test, so that the
// toolkit's DOS calls search real files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "doskit/doskit.h"
#include "platform/base/run_time_error.h"
#include "platform/int21/address_space.h"
#include "platform/int21/dos_view.h"
#include "platform/int21/dos_view_testing.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

class MappedDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PRUVO_DRIVES", ("D=" + drive.path()).c_str(), 1);
    ResetDosView();
  }
  void TearDown() override {
    unsetenv("PRUVO_DRIVES");
    ResetDosView();
  }

  TempDir drive;
};

// A 128-byte blank transfer area of a caller's own, registered in the
// address space while it lives. Made in the test body, after SetUp: the
// view's reset forgets every registered buffer.
struct CallerBuffer {
  Bytes bytes = Bytes(128, ' ');
  RegisteredBuffer address{bytes.data(), bytes.size()};

  void MakeTransferArea() {
    const std::int16_t segment = DataSegment();
    const std::int16_t offset = address.offset();
    SetDta(segment, offset);
  }
};
