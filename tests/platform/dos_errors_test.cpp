// The one table from host errno to DOS code to run-time number.
#include "platform/dosfs/names/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/run_time_error.h"

namespace {

// One errno's whole path: to the DOS failure, to whether it ends a write short, and to the
// run-time number per operation. The failure's extended code can differ from its code, and that
// changes the numbers.
struct Expected {
  int hostErrno;
  DosFailure failure;
  std::uint16_t onTheWay;  // the code when met on the way to the last part
  // True just for the errnos of a full disk, a used-up quota and a file grown too large, which
  // share code 39.
  bool endsWriteShort;
  // The number depends on the operation as well as on the code: EBADF gives 75 on open, 52 on a
  // read or write, 0 on close and 5 on rename.
  std::int16_t open, transfer, close, rename;  // run-time numbers; transfer is read and write
};

// For failures whose extended code says nothing more than the code. Rows that need the difference
// spell out both: EACCES is {5, 5} and opens as 75, while ETXTBSY is {5, 32} and opens as 70.
constexpr DosFailure Plain(std::uint16_t code) { return DosFailure{code, code}; }

// Every row of the table, with what the program makes of it.
const std::vector<Expected> kExpected = {
    {ENOENT, Plain(2), 3, false, 53, 75, 75, 53},        {ENOTDIR, Plain(3), 3, false, 76, 75, 75, 76},
    {ENAMETOOLONG, Plain(3), 3, false, 76, 75, 75, 76},  {ELOOP, Plain(3), 3, false, 76, 75, 75, 76},
    {EMFILE, Plain(4), 4, false, 75, 75, 75, 5},         {ENFILE, Plain(4), 4, false, 75, 75, 75, 5},
    {EACCES, Plain(5), 5, false, 75, 75, 75, 58},        {EPERM, Plain(5), 5, false, 75, 75, 75, 58},
    {EISDIR, Plain(5), 5, false, 75, 75, 75, 58},        {EEXIST, Plain(5), 5, false, 75, 75, 75, 58},
    {ENOTEMPTY, Plain(5), 5, false, 75, 75, 75, 58},     {EOPNOTSUPP, Plain(1), 1, false, 75, 75, 75, 5},
    {ETXTBSY, {5, 32}, 5, false, 70, 70, 70, 70},        {EBUSY, {5, 33}, 5, false, 70, 70, 70, 70},
    {EWOULDBLOCK, {5, 33}, 5, false, 70, 70, 70, 70},    {EBADF, Plain(6), 6, false, 75, 52, 0, 5},
    {ENOMEM, Plain(8), 8, false, 75, 75, 75, 5},         {EXDEV, Plain(17), 17, false, 75, 75, 75, 74},
    {EROFS, Plain(19), 19, false, 70, 70, 70, 70},       {ENXIO, Plain(21), 21, false, 71, 71, 71, 71},
    {ENODEV, Plain(21), 21, false, 71, 71, 71, 71},      {ENOMEDIUM, Plain(21), 21, false, 71, 71, 71, 71},
    {EMEDIUMTYPE, Plain(26), 26, false, 72, 72, 72, 72}, {ESTALE, Plain(31), 31, false, 57, 57, 57, 57},
    {EIO, Plain(31), 31, false, 57, 57, 57, 57},         {ENOSPC, Plain(39), 39, true, 75, 75, 75, 5},
    {EDQUOT, Plain(39), 39, true, 75, 75, 75, 5},        {EFBIG, Plain(39), 39, true, 75, 75, 75, 5},
};

// The pointer leads into kExpected, which lives as long as the program. Null means that no row
// covers the errno, and the test of the remaining errnos uses that as its filter.
const Expected* ExpectedFor(int hostErrno) {
  for (const Expected& expected : kExpected) {
    if (expected.hostErrno == hostErrno) return &expected;
  }
  return nullptr;
}

// Each row is taken in two steps, errno to DOS failure and failure to run-time number, so a wrong
// row in either mapping fails under its errno's name. The failure computed in the first step feeds
// the second, not the expected one.
TEST(ErrnoTable, EveryRowGivesTheDosCodeAndTheRunTimeNumbers) {
  for (const Expected& row : kExpected) {
    // strerrorname_np is a glibc extension that gives the symbolic name, such as ENOENT, which
    // stays readable where the numbers differ between platforms.
    SCOPED_TRACE(strerrorname_np(row.hostErrno));
    const Expected* expected = &row;
    const DosFailure failure = DosFailureOfErrno(row.hostErrno);
    EXPECT_EQ(failure.code, expected->failure.code);
    EXPECT_EQ(failure.extended, expected->failure.extended);
    // Without a PathStep the errno counts as met at the last part of the path. ENOENT shows the
    // difference: 2 there, but 3 when a directory on the way is missing.
    EXPECT_EQ(DosFailureOfErrno(row.hostErrno, PathStep::OnTheWay).code, expected->onTheWay);
    EXPECT_EQ(EndsWriteShort(row.hostErrno), expected->endsWriteShort);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Open, failure), expected->open);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Read, failure), expected->transfer);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Write, failure), expected->transfer);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Close, failure), expected->close);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Rename, failure), expected->rename);
  }
}

// Every other errno the host has (and one it has not): a row added to the
// table without an expectation above shows here.
TEST(ErrnoTable, AnErrnoOutsideTheTableIsAGeneralFailure) {
  // 0x7FFF lies beyond the scan below, so an errno without a name is tested too.
  std::vector<int> others{0x7FFF};
  // Starts at 1 because errno 0 means no error.
  for (int hostErrno = 1; hostErrno < 4096; ++hostErrno) {
    // The name is null for numbers the host doesn't use, so gaps are skipped. Rows of kExpected
    // are left to the test above.
    if (strerrorname_np(hostErrno) != nullptr && ExpectedFor(hostErrno) == nullptr)
      others.push_back(hostErrno);
  }
  // Guards the loop below: if the scan found hardly any names, the checks would pass having tested
  // almost nothing.
  ASSERT_GT(others.size(), 100u) << "the host names its errnos";
  for (const int hostErrno : others) {
    SCOPED_TRACE(hostErrno);
    const DosFailure failure = DosFailureOfErrno(hostErrno);
    EXPECT_EQ(failure.code, kDosGeneralFailure);
    EXPECT_FALSE(EndsWriteShort(hostErrno));
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Open, failure), kErrDeviceIo);
    EXPECT_EQ(RunTimeNumberOf(FileOperation::Rename, failure), kErrDeviceIo);
  }
}

// Failures are built here directly instead of from an errno, which reaches codes that no row of
// kExpected produces, such as the one for an invalid name.
TEST(RunTimeNumberOf, TheCodesTheViewAnswersItself) {
  struct Case {
    const char* what;
    FileOperation operation;
    DosFailure failure;
    std::int16_t number;
  };
  // The same code can lead to different numbers. On open, code 5 gives 75 when the extended code
  // is also 5, but 70 when it is 19 or 33. An invalid handle is 52 on a read, yet 0 on close.
  const std::vector<Case> cases = {
      {"success", FileOperation::Open, kDosSuccess, 0},
      {"bad name, open", FileOperation::Open, Plain(kDosInvalidName), 64},
      {"bad name, rename", FileOperation::Rename, Plain(kDosInvalidName), 64},
      {"no such drive, open", FileOperation::Open, Plain(kDosInvalidDrive), 68},
      {"no such drive, rename", FileOperation::Rename, Plain(kDosInvalidDrive), 68},
      {"unknown unit", FileOperation::Read, Plain(kDosUnknownUnit), 68},
      {"write fault", FileOperation::Write, Plain(kDosWriteFault), 25},
      {"write fault, close", FileOperation::Close, Plain(kDosWriteFault), 25},
      {"read fault", FileOperation::Read, Plain(kDosReadFault), 57},
      {"invalid disk change", FileOperation::Read, Plain(kDosInvalidDiskChange), 57},
      // All three opens refused: the extended code decides.
      {"open refused by a write-protected disk", FileOperation::Open, {5, 19}, 70},
      {"open refused by a lock", FileOperation::Open, {5, 33}, 70},
      {"open refused plainly", FileOperation::Open, Plain(5), 75},
      // A sharing violation that the open reports as its code is 75.
      {"sharing violation as the open's code", FileOperation::Open, Plain(32), 75},
      {"lock violation on a read", FileOperation::Read, Plain(33), 70},
      {"handle not open, read", FileOperation::Read, Plain(kDosInvalidHandle), 52},
      {"handle not open, close", FileOperation::Close, Plain(kDosInvalidHandle), 0},
      {"rename, invalid function", FileOperation::Rename, Plain(kDosInvalidFunction), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunTimeNumberOf(c.operation, c.failure), c.number);
  }
}

}  // namespace
