#include <gtest/gtest.h>

#include <vector>

#include "doskit/doskit.h"
#include "platform/base/run_time_error.h"

namespace {

TEST(GetPathPrefix, ThePrefixEndsAtTheLastBackslashBeforeTheFinalCharacter) {
  struct Case {
    Bytes spec;
    Bytes prefix;
  };
  const std::vector<Case> cases = {
      {"C:\\PICS\\CAR.GIF", "C:\\PICS\\"},
      {"\\PICS\\CAR.GIF", "\\PICS\\"},
      {"C:\\A\\B\\C.GIF", "C:\\A\\B\\"},
      {"CAR.GIF", ""},
      {"C:\\PICS\\", "C:\\"},
      {"\\", ""},
      {"X", ""},
      // A drive without any backslash keeps the drive, so the prefix names
      // the directory that the search ran in.
      {"A:*.GIF", "A:"},
      {"a:car.gif", "a:"},
      // With a backslash anywhere the steps alone decide.
      {"A:X\\", ""},
      {"1:*.GIF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    Bytes prefix = "untouched";
    GetPathPrefix(c.spec, prefix);
    EXPECT_EQ(prefix, c.prefix);
  }
}

TEST(GetPathPrefix, AnEmptySpecRaisesFiveAndLeavesThePrefix) {
  Bytes prefix = "untouched";
  try {
    GetPathPrefix("", prefix);
    FAIL() << "no error raised";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number, kErrIllegalFunctionCall);
  }
  EXPECT_EQ(prefix, "untouched");
}

TEST(GetDtaName, TheNameRunsFromPosition31ToTheFirstNul) {
  Bytes record(128, ' ');
  record.replace(30, 13, Bytes("ABCDEFGH.GIF\0", 13));
  Bytes name;
  GetDtaName(record, name);
  EXPECT_EQ(name, "ABCDEFGH.GIF");

  record[30] = '\0';
  GetDtaName(record, name);
  EXPECT_EQ(name, "");

  // Any length will do, as long as a NUL stands at or after position 31.
  Bytes shortRecord(30, 'x');
  shortRecord += Bytes("A\0", 2);
  GetDtaName(shortRecord, name);
  EXPECT_EQ(name, "A");
}

TEST(GetDtaName, NoNulFromPosition31RaisesFiveAndLeavesTheName) {
  for (const Bytes& buffer : {Bytes(128, ' '), Bytes(20, '\0'), Bytes()}) {
    SCOPED_TRACE(buffer.size());
    Bytes name = "untouched";
    try {
      GetDtaName(buffer, name);
      ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.number, kErrIllegalFunctionCall);
    }
    EXPECT_EQ(name, "untouched");
  }
}

}  // namespace
