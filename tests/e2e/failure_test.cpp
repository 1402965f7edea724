// Real failures on real files: the trap's lines, and nothing lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"

namespace {

// The dated error line without its date and time, which the run takes from
// the clock: " Error NN " at columns 20 on.
bool IsErrorLine(const std::string& line, int number) {
  // The tail sits right after a 19-character date and time. For 74 it is " Error 74 ", 10
  // characters, so the whole line must be 29 long.
  const std::string tail = " Error " + std::to_string(number) + " ";
  // The length is compared first, so the fixed indexes after it stay within the line. Only the
  // separators of the date and time are checked, never the digits, because the clock differs on
  // every run.
  return line.size() == 19 + tail.size() && line.compare(19, std::string::npos, tail) == 0 &&
         line[2] == '-' && line[5] == '-' && line[13] == ':' && line[16] == ':';
}

// The two contents differ, so reading a file back tells which of two files with the same name is
// in which directory.
const std::string kSvga = GifFile("GIF89a", 640, 480, 0xF7);
const std::string kOther = GifFile("GIF87a", 1, 1, 0) + "different";

TEST(Failures, AMoveOntoAnExistingNameLeavesBothFiles) {
  TempDir drive;
  drive.MakeDir("PICS");
  drive.MakeDir("SVGA");
  drive.WriteFile("PICS/CAR.GIF", kSvga);
  drive.WriteFile("SVGA/CAR.GIF", kOther);
  const BinaryRun run = RunOnDrive(drive, {"D:\\PICS\\*.GIF", "/S:D:\\SVGA\\"}, "x", {{"PRUVO", "$M"}});
  EXPECT_EQ(run.exitCode, 0);
  // A refused move does not suppress the report: the error line comes first, then the usual line
  // for the file, and the exit code stays 0.
  EXPECT_EQ(run.output,
            BannerText() + "Unable to move D:\\PICS\\CAR.GIF\r\n" + ReportLineText("CAR.GIF", "SVGA"));
  EXPECT_EQ(drive.ReadFile("PICS/CAR.GIF"), kSvga);
  EXPECT_EQ(drive.ReadFile("SVGA/CAR.GIF"), kOther);
}

// Aliases are numbered per directory: IN\HOLIDA~1.GIF and SVGA\HOLIDA~1.GIF
// are two different files, and the one moving in gets an alias of its own.
// Only its host name, a case twin of it, stops it.
TEST(Failures, ADayLaterLongNamesStillSortIntoAFolderThatHoldsSome) {
  TempDir drive;
  drive.MakeDir("IN");
  drive.MakeDir("SVGA");
  const std::vector<std::string> arguments = {"D:\\IN\\*.GIF", "/S:D:\\SVGA\\"};
  // The same text is expected on both days. The first round empties IN, so the aliases there start
  // at ~1 again although SVGA already holds three such names.
  const std::string threeLines = BannerText() + ReportLineText("HOLIDA~1.GIF", "SVGA") +
                                 ReportLineText("HOLIDA~2.GIF", "SVGA") +
                                 ReportLineText("HOLIDA~3.GIF", "SVGA");
  for (const char* day : {"1", "4"}) {
    SCOPED_TRACE(std::string("from holiday-photo-") + day);
    // Day "1" makes the photos 1, 2 and 3; day "4" makes 4, 5 and 6. No host name repeats between
    // the rounds, so nothing may be refused.
    for (int i = 0; i < 3; ++i)
      drive.WriteFile("IN/holiday-photo-" + std::to_string(day[0] - '0' + i) + ".gif", kSvga);
    const BinaryRun run = RunOnDrive(drive, arguments, "xxxx", {{"PRUVO", "$M"}});
    EXPECT_EQ(run.output, threeLines);
    EXPECT_EQ(drive.List("IN"), std::vector<std::string>{});
  }
  // The moved files keep their long host names; the aliases appear only in the program's output.
  EXPECT_EQ(drive.List("SVGA"),
            (std::vector<std::string>{"holiday-photo-1.gif", "holiday-photo-2.gif", "holiday-photo-3.gif",
                                      "holiday-photo-4.gif", "holiday-photo-5.gif", "holiday-photo-6.gif"}));

  // The first newcomer has exactly the name of a file in SVGA, the second differs from one only in
  // letter case. Both must be refused.
  drive.WriteFile("IN/holiday-photo-1.gif", kOther);
  drive.WriteFile("IN/HOLIDAY-PHOTO-2.GIF", kOther);
  const BinaryRun twins = RunOnDrive(drive, arguments, "xxx", {{"PRUVO", "$M"}});
  EXPECT_EQ(twins.output, BannerText() + "Unable to move D:\\IN\\HOLIDA~1.GIF\r\n" +
                              ReportLineText("HOLIDA~1.GIF", "SVGA") +
                              "Unable to move D:\\IN\\HOLIDA~2.GIF\r\n" +
                              ReportLineText("HOLIDA~2.GIF", "SVGA"));
  EXPECT_EQ(drive.ReadFile("IN/holiday-photo-1.gif"), kOther);
  EXPECT_EQ(drive.ReadFile("SVGA/holiday-photo-1.gif"), kSvga);
}

TEST(Failures, WithoutADirectoryPartTheMoveLineNamesTheBareFile) {
  TempDir dir;
  dir.MakeDir("SVGA");
  dir.WriteFile("CAR.GIF", kSvga);
  dir.WriteFile("SVGA/CAR.GIF", kOther);
  BinaryOptions options;
  options.arguments = {"CAR.GIF", "/S:SVGA\\"};
  options.input = "x";
  // No drive is mapped here: the relative names are resolved from the working directory.
  options.workingDirectory = dir.path();
  options.environment = {{"PRUVO", "$M"}};
  const BinaryRun run = RunPruvoBinary(options);
  EXPECT_EQ(run.output, BannerText() + "Unable to move CAR.GIF\r\n" + ReportLineText("CAR.GIF", "SVGA"));
  EXPECT_EQ(dir.ReadFile("CAR.GIF"), kSvga);
}

TEST(Failures, ADestinationOnAnotherDriveOrMissingRefusesEveryMoveOfThatMode) {
  struct Case {
    const char* destination;
    int number;
  };
  // A destination on another drive gives error 74, a missing directory 76.
  for (const Case& c : {Case{"/S:E:\\", 74}, Case{"/S:D:\\NOSUCH\\", 76}}) {
    SCOPED_TRACE(c.destination);
    TempDir drive;
    TempDir other;
    drive.WriteFile("A.GIF", kSvga);
    drive.WriteFile("B.GIF", GifFile("GIF89a", 640, 350, 0x03));  // EGA: not moved
    drive.WriteFile("C.GIF", kSvga);
    BinaryOptions options;
    options.arguments = {"D:\\*.GIF", c.destination};
    options.input = "xxx";
    // E: is mapped in both cases, so the missing directory is the only obstacle in the second.
    options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + drive.path() + ";E=" + other.path()}};
    const BinaryRun run = RunPruvoBinary(options);
    const auto lines = OutputLines(run.output);
    // The banner, two lines each for A.GIF and C.GIF and one for B.GIF make six. The assertion
    // ends the test on any other count, before the indexes below could run past the end.
    ASSERT_EQ(lines.size(), 6u) << run.output;
    EXPECT_TRUE(IsErrorLine(lines[1], c.number)) << lines[1];
    EXPECT_EQ(lines[2], "A.GIF        SVGA");
    // The last column is the picture's mode, not where it went: no option names a destination for
    // EGA.
    EXPECT_EQ(lines[3], "B.GIF        EGA");
    EXPECT_TRUE(IsErrorLine(lines[4], c.number)) << lines[4];
    EXPECT_EQ(lines[5], "C.GIF        SVGA");
    EXPECT_EQ(drive.List(), (std::vector<std::string>{"A.GIF", "B.GIF", "C.GIF"}));
    // An empty second directory shows that the refused move was not replaced by a copy.
    EXPECT_TRUE(other.List().empty());
  }
}

TEST(Failures, AReadOnlyFileRefusesTheWriteBackAndKeepsItsStamp) {
  TempDir drive;
  drive.WriteFile("RO.GIF", kSvga);
  // The access and modification times are set to 1 January 2000, so a renewed stamp would stand
  // out from the old one.
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  utimensat(AT_FDCWD, drive.At("RO.GIF").c_str(), old, 0);
  chmod(drive.At("RO.GIF").c_str(), 0444);
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/U"}, "x", {{"PRUVO", "$M"}});
  const auto lines = OutputLines(run.output);
  ASSERT_EQ(lines.size(), 3u) << run.output;
  EXPECT_TRUE(IsErrorLine(lines[1], 75)) << lines[1];
  EXPECT_EQ(lines[2], "RO.GIF       SVGA");
  EXPECT_EQ(drive.ReadFile("RO.GIF"), kSvga);
  // The keyword struct is required, because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(stat(drive.At("RO.GIF").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 946684800);
}

TEST(Failures, AReadOnlyFileIsStillProbedWithoutUpdate) {
  TempDir drive;
  drive.WriteFile("RO.GIF", kSvga);
  chmod(drive.At("RO.GIF").c_str(), 0444);
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF"}, "x", {{"PRUVO", "$M"}});
  // Comparing the whole output also proves that no error line appears: without /U the read-only
  // mode does not matter.
  EXPECT_EQ(run.output, BannerText() + ReportLineText("RO.GIF", "SVGA"));
}

}  // namespace
