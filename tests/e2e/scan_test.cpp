// The scan on real files: report lines byte for byte, moves, the stamp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"

namespace {

// Each test fills a temporary folder that stands for drive D:, runs the program on it and checks
// the output, the folder's content or the file times. PRUVO sets the text after the name in a
// report line, and the input string supplies the keys, one byte for a file. Expected lines stand
// in the order of the DOS names. The packed byte 0xF7 has 7 in its low three bits, which means 2
// to the power 8, so 256 colours.
const std::string kSvga256 = GifFile("GIF89a", 640, 480, 0xF7);

// The name fills a 13-column field: CAR.GIF has 7 characters and 6 blanks follow. A copy left
// behind in PICS would fail as well.
TEST(Scan, TheRoadOfOneFile) {
  TempDir drive;
  drive.MakeDir("PICS");
  drive.MakeDir("SVGA");
  drive.WriteFile("PICS/CAR.GIF", kSvga256);
  const BinaryRun run = RunOnDrive(drive, {"D:\\PICS\\*.GIF", "/S:D:\\SVGA\\"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, BannerText() + "CAR.GIF      GIF89a 640x480 in 256 colours, best with SVGA\r\n");
  EXPECT_FALSE(drive.Exists("PICS/CAR.GIF"));
  EXPECT_EQ(drive.ReadFile("SVGA/CAR.GIF"), kSvga256);
}

// The cases pin the rule: up to 16 colours, height 200 or 350 gives EGA and 480 gives VGA; above
// 16 colours, height 200 gives MCGA; the other cases give SVGA.
TEST(Scan, TheModeFollowsTheColoursAndTheHeight) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    // Only the low three bits count colours: 0xF3 gives 3, so 2 to the power 4, which is 16; the
    // higher bits must not matter.
    std::uint8_t packed;
    const char* rest;
  };
  // Listed in the order the search delivers them: ascending DOS names.
  const std::vector<Case> cases = {
      {"A16X350.GIF", 640, 350, 0x03, "640x350 in 16 colours, best with EGA"},
      {"B2X200.GIF", 640, 200, 0x00, "640x200 in 2 colours, best with EGA"},
      {"C16X480.GIF", 640, 480, 0x03, "640x480 in 16 colours, best with VGA"},
      {"D16X600.GIF", 800, 600, 0xF3, "800x600 in 16 colours, best with SVGA"},
      {"E256X200.GIF", 320, 200, 0x07, "320x200 in 256 colours, best with MCGA"},
      {"F256X480.GIF", 640, 480, 0x87, "640x480 in 256 colours, best with SVGA"},
      {"G32X200.GIF", 320, 200, 0x04, "320x200 in 32 colours, best with MCGA"},
      {"H65535.GIF", 65535, 65535, 0x01, "65535x65535 in 4 colours, best with SVGA"},
  };
  TempDir drive;
  std::string expected = BannerText();
  for (const auto& c : cases) {
    drive.WriteFile(c.name, GifFile("GIF87a", c.width, c.height, c.packed));
    expected += ReportLineText(c.name, std::string("GIF87a ") + c.rest);
  }
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF"});
  EXPECT_EQ(run.output, expected);
}

TEST(Scan, EachModeMovesIntoItsOwnDirectoryBeforeItsLine) {
  TempDir drive;
  for (const char* dir : {"EGA", "VGA", "MCGA", "SVGA"}) drive.MakeDir(dir);
  drive.WriteFile("E.GIF", GifFile("GIF89a", 640, 350, 0x03));
  drive.WriteFile("M.GIF", GifFile("GIF89a", 320, 200, 0x07));
  drive.WriteFile("S.GIF", GifFile("GIF89a", 1024, 768, 0x07));
  drive.WriteFile("V.GIF", GifFile("GIF89a", 640, 480, 0x02));
  // Switches and paths come in mixed case and in another order than the files, and neither may
  // change where a picture goes.
  const BinaryRun run =
      RunOnDrive(drive, {"d:\\*.gif", "/e:d:\\ega\\", "/V:D:\\VGA\\", "/M:D:\\MCGA\\", "/s:D:\\SVGA\\"});
  EXPECT_EQ(run.output, BannerText() +
                            ReportLineText("E.GIF", "GIF89a 640x350 in 16 colours, best with EGA") +
                            ReportLineText("M.GIF", "GIF89a 320x200 in 256 colours, best with MCGA") +
                            ReportLineText("S.GIF", "GIF89a 1024x768 in 256 colours, best with SVGA") +
                            ReportLineText("V.GIF", "GIF89a 640x480 in 8 colours, best with VGA"));
  EXPECT_EQ(drive.List(), (std::vector<std::string>{"EGA", "MCGA", "SVGA", "VGA"}));
  EXPECT_EQ(drive.List("EGA"), std::vector<std::string>{"E.GIF"});
  EXPECT_EQ(drive.List("MCGA"), std::vector<std::string>{"M.GIF"});
  EXPECT_EQ(drive.List("SVGA"), std::vector<std::string>{"S.GIF"});
  EXPECT_EQ(drive.List("VGA"), std::vector<std::string>{"V.GIF"});
}

// Missing bytes count as zero: an empty file has six NULs for a signature, size 0x0 and packed
// byte 0, which is 2 colours; height 0 fits no other mode, so SVGA. Both files still move.
TEST(Scan, ShortFilesFillTheRecordFromTheStartAndZeroTheRest) {
  TempDir drive;
  drive.MakeDir("SVGA");
  drive.WriteFile("EMPTY.GIF", "");
  drive.WriteFile("FIVE.GIF", "GIF89");
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/S:D:\\SVGA\\"});
  EXPECT_EQ(run.output,
            BannerText() +
                ReportLineText("EMPTY.GIF", std::string(6, '\0') + " 0x0 in 2 colours, best with SVGA") +
                ReportLineText("FIVE.GIF", std::string("GIF89\0", 6) + " 0x0 in 2 colours, best with SVGA"));
  EXPECT_EQ(drive.List("SVGA"), (std::vector<std::string>{"EMPTY.GIF", "FIVE.GIF"}));
}

// Each placeholder is replaced in a pass of its own, and text put in is not searched again in the
// same pass. A later pass does see it: the signature ab$Xcd goes in for $V first, then its $X
// becomes 320.
TEST(Scan, TemplatesAndNamesAreFilledInPassByPass) {
  struct Case {
    const char* what;
    std::string reportTemplate;
    std::string name;
    std::string signature;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"no placeholders", "plain text $", "A.GIF", "GIF89a", "plain text $"},
      {"a placeholder twice", "$X by $X ($x)", "A.GIF", "GIF89a", "320 by 320 ($x)"},
      {"all five, unknown kept", "$M$C$Y$X$V$Z", "A.GIF", "GIF89a", "MCGA256200320GIF89a$Z"},
      {"a name holding $V", "[$M]", "$V.GIF", "GIF89a", "[MCGA]"},
      {"a Signature holding $V", "$V|$V", "A.GIF", "AB$VCD", "AB$VCD|AB$VCD"},
      {"a Signature bringing in $X", "$V", "A.GIF", "ab$Xcd", "ab320cd"},
      {"a lone dollar in the Signature", "$V", "A.GIF", "$$$$$V", "$$$$$V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir drive;
    drive.WriteFile(c.name, GifFile(c.signature, 320, 200, 0x07));
    const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF"}, "x", {{"PRUVO", c.reportTemplate}});
    std::string field = c.name;
    // Padding comes before the replacement: $V.GIF is filled to 13 characters, then the 2 of $V
    // become the 6 of GIF89a, and the field ends up 17 long.
    field.resize(13, ' ');
    if (c.name == "$V.GIF") field.replace(0, 2, c.signature);
    EXPECT_EQ(run.output, BannerText() + field + c.rest + "\r\n");
    // A fill that searched its own insertion again would never end on a signature that holds $V.
    EXPECT_FALSE(run.timedOut);
  }
}

// 12 characters are the longest 8.3 name, so the 13-column field still parts it from the text. In
// the template the lower-case x is plain text between $X and $Y.
TEST(Scan, ATwelveCharacterNameLeavesOneBlank) {
  TempDir drive;
  drive.WriteFile("ABCDEFGH.GIF", GifFile("GIF89a", 1, 2, 0));
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF"}, "x", {{"PRUVO", "$Xx$Y"}});
  EXPECT_EQ(run.output, BannerText() + "ABCDEFGH.GIF 1x2\r\n");
}

TEST(Scan, UpdateRefreshesTheStampAndLeavesEveryByte) {
  TempDir drive;
  // The extra 500 bytes lie behind the header, so a write-back that cut the file would show; the
  // 3-byte and empty files would show one that padded them to a full header.
  const std::string big = kSvga256 + std::string(500, '\x55');
  drive.WriteFile("BIG.GIF", big);
  drive.WriteFile("SHORT.GIF", "GIF");
  drive.WriteFile("EMPTY.GIF", "");
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 1 January 2000
  for (const char* name : {"BIG.GIF", "SHORT.GIF", "EMPTY.GIF"}) {
    utimensat(AT_FDCWD, drive.At(name).c_str(), old, 0);
  }
  const time_t before = time(nullptr);
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/u"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
  // The times first: reading the files here would move the access times.
  for (const char* name : {"BIG.GIF", "SHORT.GIF", "EMPTY.GIF"}) {
    SCOPED_TRACE(name);
    struct stat info {};
    ASSERT_EQ(stat(drive.At(name).c_str(), &info), 0);
    EXPECT_GE(info.st_mtime, before - 1);
    EXPECT_EQ(info.st_atim.tv_sec, info.st_mtim.tv_sec) << "the access time is the stamp's";
    EXPECT_EQ(info.st_atim.tv_nsec, info.st_mtim.tv_nsec);
  }
  EXPECT_EQ(drive.ReadFile("BIG.GIF"), big);
  EXPECT_EQ(drive.ReadFile("SHORT.GIF"), "GIF");
  EXPECT_EQ(drive.ReadFile("EMPTY.GIF"), "");
}

TEST(Scan, WithoutUpdateTheStampStays) {
  TempDir drive;
  drive.WriteFile("A.GIF", kSvga256);
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  utimensat(AT_FDCWD, drive.At("A.GIF").c_str(), old, 0);
  RunOnDrive(drive, {"D:\\*.GIF"});
  struct stat info {};
  ASSERT_EQ(stat(drive.At("A.GIF").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 946684800);
}

TEST(Scan, RedirectedInputGivesOneFilePerByte) {
  TempDir drive;
  for (const char* name : {"A.GIF", "B.GIF", "C.GIF", "D.GIF", "E.GIF"}) drive.WriteFile(name, kSvga256);
  // With no input byte at all, the scan ends before the first report line.
  const BinaryRun none = RunOnDrive(drive, {"D:\\*.GIF"}, "");
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, BannerText());
  const BinaryRun three = RunOnDrive(drive, {"D:\\*.GIF"}, "abc", {{"PRUVO", "."}});
  EXPECT_EQ(three.output, BannerText() + ReportLineText("A.GIF", ".") + ReportLineText("B.GIF", ".") +
                              ReportLineText("C.GIF", "."));
  // Escape stops the scan after the file in hand.
  const BinaryRun escape = RunOnDrive(drive, {"D:\\*.GIF"},
                                      "ab\x1b"
                                      "cd",
                                      {{"PRUVO", "."}});
  // Escape gives no line of its own, and the c and d after it go unused. The input literal is
  // split because \x1bcd would be read as one hex escape.
  EXPECT_EQ(escape.output, BannerText() + ReportLineText("A.GIF", ".") + ReportLineText("B.GIF", "."));
}

TEST(Scan, NothingMatchedPrintsNothing) {
  TempDir drive;
  drive.WriteFile("A.TXT", "text");
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF"});
  // No match is not an error: the exit code stays 0.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, BannerText());
}

TEST(Scan, ADriveSpecWithoutBackslashOpensTheFileTheSearchFound) {
  TempDir drive;
  drive.WriteFile("CAR.GIF", kSvga256);
  // The spec names no folder and is in lower case; the reported 640x480 shows that the file was
  // opened and read, not only found.
  const BinaryRun run = RunOnDrive(drive, {"d:*.gif"}, "x", {{"PRUVO", "$Xx$Y"}});
  EXPECT_EQ(run.output, BannerText() + "CAR.GIF      640x480\r\n");
}

// SVGA finds the host folder svga. The alias takes the first six characters of the long name and
// ~1, and only the report shows it: the moved file keeps its host name.
TEST(Scan, HostNamesAreShownInTheirDosFormAndMovedUnderTheirOwnName) {
  TempDir drive;
  drive.MakeDir("svga");
  drive.WriteFile("car.gif", kSvga256);
  drive.WriteFile("holiday-photo.gif", kSvga256);
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/S:D:\\SVGA\\"}, "xx", {{"PRUVO", "$M"}});
  EXPECT_EQ(run.output, BannerText() + "CAR.GIF      SVGA\r\n" + "HOLIDA~1.GIF SVGA\r\n");
  EXPECT_EQ(drive.List("svga"), (std::vector<std::string>{"car.gif", "holiday-photo.gif"}));
}

// A destination without a backslash puts its text in front of each name.
// Where DOS would cut the result to 8.3, the host keeps every character of
// the file's own name behind that text; the DOS view shows it under an
// alias. A result that fits 8.3 is the DOS name.
TEST(Scan, ARenameThatDosWouldCutKeepsTheWholeHostName) {
  TempDir drive;
  const std::vector<std::string> names = {"CAR.GIF", "PARROT.GIF", "Holiday Photo 2024 at the lake.gif",
                                          "family reunion.GIF"};
  // Each file ends in its own name, so mixed-up moves would show in the content.
  for (const std::string& name : names) drive.WriteFile(name, kSvga256 + name);
  // SVGACAR has 7 characters and fits 8.3; SVGAPARROT has 10, which DOS would cut.
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/S:D:\\SVGA"}, "xxxx", {{"PRUVO", "$M"}});
  EXPECT_EQ(run.output, BannerText() + ReportLineText("CAR.GIF", "SVGA") +
                            ReportLineText("FAMILY~1.GIF", "SVGA") + ReportLineText("HOLIDA~1.GIF", "SVGA") +
                            ReportLineText("PARROT.GIF", "SVGA"));
  EXPECT_EQ(drive.List(), (std::vector<std::string>{"SVGACAR.GIF", "SVGAHoliday Photo 2024 at the lake.gif",
                                                    "SVGAPARROT.GIF", "SVGAfamily reunion.GIF"}));
  for (const std::string& name : names) {
    const std::string moved = name == "CAR.GIF" ? "SVGACAR.GIF" : "SVGA" + name;
    EXPECT_EQ(drive.ReadFile(moved), kSvga256 + name) << moved;
  }
  // A second run without a destination moves nothing and shows the new aliases, SVGAfamily
  // reunion.GIF as SVGAFA~1.GIF; the order is again by alias, not by host name.
  const BinaryRun shown = RunOnDrive(drive, {"D:\\SVGA*.GIF"}, "xxxx", {{"PRUVO", "$M"}});
  EXPECT_EQ(shown.output,
            BannerText() + ReportLineText("SVGACAR.GIF", "SVGA") + ReportLineText("SVGAFA~1.GIF", "SVGA") +
                ReportLineText("SVGAHO~1.GIF", "SVGA") + ReportLineText("SVGAPA~1.GIF", "SVGA"));
}

}  // namespace
