// The rename on real files: it moves within a drive and never replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "tests/support/dos_calls.h"
#include "tests/support/file_times.h"
#include "tests/support/temp_dir.h"

namespace {

struct Rename : ::testing::Test {
  void SetUp() override {
    dir.MakeDir("PICS");
    dir.MakeDir("SVGA");
    MapDrives("D=" + dir.path());
  }
  TempDir dir;
};

TEST_F(Rename, AnExistingTargetIsRefusedAndBothFilesStayAsTheyWere) {
  dir.WriteFile("PICS/CAR.GIF", "the file to move");
  dir.WriteFile("SVGA/car.gif", "already there");
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\CAR.GIF", "D:\\SVGA\\CAR.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(dir.ReadFile("PICS/CAR.GIF"), "the file to move");
  EXPECT_EQ(dir.ReadFile("SVGA/car.gif"), "already there");
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{"car.gif"});
}

TEST_F(Rename, ATargetWhoseDosNameIsShownCountsAsExisting) {
  dir.WriteFile("PICS/OTHER.GIF", "mover");
  dir.WriteFile("SVGA/holiday-photo.gif", "shown as HOLIDA~1.GIF");
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\OTHER.GIF", "D:\\SVGA\\HOLIDA~1.GIF"); }),
            kErrFileAlreadyExists);
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{"holiday-photo.gif"});
  EXPECT_EQ(dir.ReadFile("PICS/OTHER.GIF"), "mover");
}

// A file shown under an alias keeps its host name when it moves, so only
// that name, a case twin of it or (for a valid short name) the same DOS name
// in the target stops it; an alias there that looks like its own does not.
TEST_F(Rename, AFileUnderAnAliasMeetsOnlyItsHostNameInTheTarget) {
  struct Case {
    const char* what;
    std::vector<std::string> inPics;  // PICS\HOLIDA~1.GIF or PICS\CAR~1.GIF is the first one
    std::vector<std::string> inSvga;
    std::int16_t error;
    std::vector<std::string> svgaNames;  // the DOS names SVGA shows afterwards
  };
  const std::vector<Case> cases = {
      {"another file under the same alias",
       {"holiday-photo-4.gif"},
       {"holiday-photo-1.gif"},
       0,
       {"HOLIDA~1.GIF", "HOLIDA~2.GIF"}},
      {"a short file named like the alias",
       {"holiday-photo-4.gif"},
       {"HOLIDA~1.GIF"},
       0,
       {"HOLIDA~1.GIF", "HOLIDA~2.GIF"}},
      {"the same host name",
       {"holiday-photo-4.gif"},
       {"holiday-photo-4.gif"},
       kErrFileAlreadyExists,
       {"HOLIDA~1.GIF"}},
      {"a case twin",
       {"holiday-photo-4.gif"},
       {"Holiday-Photo-4.GIF"},
       kErrFileAlreadyExists,
       {"HOLIDA~1.GIF"}},
      {"a short name's twin, free", {"car.gif", "CAR.GIF"}, {}, 0, {"CAR.GIF"}},
      {"a short name's twin, taken", {"car.gif", "CAR.GIF"}, {"Car.Gif"}, kErrFileAlreadyExists, {"CAR.GIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir drive;
    drive.MakeDir("PICS");
    drive.MakeDir("SVGA");
    for (const std::string& name : c.inPics) drive.WriteFile("PICS/" + name, "moving " + name);
    for (const std::string& name : c.inSvga) drive.WriteFile("SVGA/" + name, "there");
    drive.WriteFile("PICS/holiday-photo-5.gif", "stays");
    MapDrives("D=" + drive.path());
    const std::vector<std::string> pics = SearchNames("D:\\PICS\\*.*");
    const std::string alias = c.inPics.size() == 1 ? "HOLIDA~1.GIF" : "CAR~1.GIF";
    EXPECT_EQ(SearchNames("D:\\PICS\\" + alias).size(), 1u);
    EXPECT_EQ(ErrorOf([&] { RenameFile("D:\\PICS\\" + alias, "D:\\SVGA\\" + alias); }), c.error);
    EXPECT_EQ(SearchNames("D:\\SVGA\\*.*"), c.svgaNames);
    // The host name went along; the aliases left behind stay as they were.
    const std::string moved = c.inPics.front();
    EXPECT_EQ(drive.ReadFile((c.error == 0 ? "SVGA/" : "PICS/") + moved), "moving " + moved);
    std::vector<std::string> left = pics;
    if (c.error == 0) left.erase(std::find(left.begin(), left.end(), alias));
    EXPECT_EQ(SearchNames("D:\\PICS\\*.*"), left);
    EXPECT_EQ(ReadThroughDos(c.inPics.size() == 1 ? "D:\\PICS\\HOLIDA~2.GIF" : "D:\\PICS\\HOLIDA~1.GIF"),
              "stays");
  }
}

TEST_F(Rename, ARenameOntoItselfCountsAsExisting) {
  dir.WriteFile("PICS/CAR.GIF", "itself");
  for (const char* target : {"D:\\PICS\\CAR.GIF", "D:\\PICS\\car.gif", "D:\\PICS\\..\\PICS\\CAR.GIF"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ErrorOf([&] { RenameFile("D:\\PICS\\CAR.GIF", target); }), kErrFileAlreadyExists);
  }
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"CAR.GIF"});
  EXPECT_EQ(dir.ReadFile("PICS/CAR.GIF"), "itself");
}

TEST_F(Rename, AnotherDriveIsRefusedAndNothingIsCopied) {
  TempDir other;
  other.MakeDir("SVGA");
  dir.WriteFile("PICS/CAR.GIF", "stays");
  // E: another directory; F: the same directory under another letter.
  MapDrives("D=" + dir.path() + ";E=" + other.path() + ";F=" + dir.path());
  for (const char* target : {"E:\\SVGA\\CAR.GIF", "F:\\SVGA\\CAR.GIF", "E:\\NODIR\\CAR.GIF", "C:\\CAR.GIF"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ErrorOf([&] { RenameFile("D:\\PICS\\CAR.GIF", target); }), kErrRenameAcrossDisks);
  }
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"CAR.GIF"});
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{});
  EXPECT_EQ(other.List("SVGA"), std::vector<std::string>{});
}

TEST_F(Rename, WhatElseTheRenameRaises) {
  dir.WriteFile("PICS/CAR.GIF", "car");
  dir.MakeDir("PICS/SUB");
  dir.MakeDir("SV*");  // a host name that no DOS path reaches
  struct Case {
    const char* from;
    const char* to;
    std::int16_t number;
  };
  const std::vector<Case> cases = {
      {"D:\\PICS\\CAR.GIF", "D:\\NODIR\\CAR.GIF", kErrPathNotFound},
      {"D:\\PICS\\NONE.GIF", "D:\\SVGA\\NONE.GIF", kErrFileNotFound},
      {"D:\\NODIR\\CAR.GIF", "D:\\SVGA\\CAR.GIF", kErrPathNotFound},
      {"D:\\PICS\\CAR.GIF", "D:\\SVGA\\*.GIF", kErrBadFileName},
      {"D:\\PICS\\*.GIF", "D:\\SVGA\\CAR.GIF", kErrBadFileName},
      {"D:\\PICS\\CAR.GIF", "D:\\SV*\\CAR.GIF", kErrPathNotFound},  // a wildcard names no directory
      {"D:\\PI?S\\CAR.GIF", "D:\\SVGA\\CAR.GIF", kErrPathNotFound},
      {"D:\\PICS\\CAR.GIF", "D:\\SVGA\\C+R.GIF", kErrBadFileName},
      {"D:\\PICS\\CAR.GIF", "D:\\SVGA/CAR.GIF", kErrBadFileName},
      {"D:\\PICS\\CAR.GIF", "Q:\\SVGA\\CAR.GIF", kErrDeviceUnavailable},
      {"D:\\PICS\\CAR.GIF", "D:\\SVGA\\", kErrPathNotFound},
      {"D:\\PICS\\SUB", "D:\\SVGA\\SUB", kErrFileAlreadyExists},  // DOS moves no directory: access denied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(ErrorOf([&] { RenameFile(c.from, c.to); }), c.number);
  }
  EXPECT_EQ(dir.List("PICS"), (std::vector<std::string>{"CAR.GIF", "SUB"}));
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{});
}

TEST_F(Rename, AMovedFileKeepsItsHostNameWhenTheTargetIsItsDosName) {
  dir.WriteFile("PICS/car.gif", "car");
  dir.WriteFile("PICS/holiday-photo.gif", "holiday");
  dir.WriteFile("PICS/other.gif", "other");
  dir.WriteFile("PICS/x.gif", "x");
  RenameFile("D:\\PICS\\CAR.GIF", "D:\\SVGA\\CAR.GIF");
  RenameFile("D:\\PICS\\HOLIDA~1.GIF", "D:\\SVGA\\HOLIDA~1.GIF");
  RenameFile("D:\\PICS\\OTHER.GIF", "D:\\SVGA\\newname.gif");  // a new name: as given, upper case
  // Longer than 8.3: every character kept, upper case, under an alias.
  RenameFile("D:\\PICS\\X.GIF", "D:\\SVGA\\longfilename.gifx");
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{});
  EXPECT_EQ(dir.List("SVGA"),
            (std::vector<std::string>{"LONGFILENAME.GIFX", "NEWNAME.GIF", "car.gif", "holiday-photo.gif"}));
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.GIF"),
            (std::vector<std::string>{"CAR.GIF", "HOLIDA~1.GIF", "LONGFI~1.GIF", "NEWNAME.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\HOLIDA~1.GIF"), "holiday");
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\LONGFI~1.GIF"), "x");
  EXPECT_EQ(SearchNames("D:\\PICS\\*.*"), std::vector<std::string>{});
}

TEST_F(Rename, ATargetThatAnOpenWouldReachCountsAsExisting) {
  dir.WriteFile("PICS/A.GIF", "mover");
  dir.WriteFile("SVGA/a long name.gif", "long");
  dir.WriteFile("SVGA/LONGFILE.GIF", "cut");
  for (const char* target :
       {"D:\\SVGA\\A LONG NAME.GIF", "D:\\SVGA\\ALONGN~1.GIF", "D:\\SVGA\\longfilename.gif"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ErrorOf([&] { RenameFile("D:\\PICS\\A.GIF", target); }), kErrFileAlreadyExists);
  }
  EXPECT_EQ(dir.List("SVGA"), (std::vector<std::string>{"LONGFILE.GIF", "a long name.gif"}));
}

TEST_F(Rename, ANewNameThatIsNoShortNameShowsUnderAnAlias) {
  dir.WriteFile("PICS/A.GIF", "a");
  dir.WriteFile("PICS/B.GIF", "b");
  RenameFile("D:\\PICS\\A.GIF", "D:\\SVGA\\MY CAR.GIF");
  RenameFile("D:\\PICS\\B.GIF", "D:\\SVGA\\CAF\x82.GIF");
  EXPECT_EQ(dir.List("SVGA"), (std::vector<std::string>{"CAF\x82.GIF", "MY CAR.GIF"}));
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.*"), (std::vector<std::string>{"CAF_~1.GIF", "MYCAR~1.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\MY CAR.GIF"), "a");
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\MYCAR~1.GIF"), "a");
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\CAF_~1.GIF"), "b");
}

TEST_F(Rename, AFileThatAppearedUnseenUnderTheTargetNameIsNotReplaced) {
  dir.WriteFile("PICS/CAR.GIF", "mover");
  SetModified(dir.At("SVGA"), 1000000000);
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.*"), std::vector<std::string>{});  // the table of SVGA is read
  // Another process puts a file there, and the directory's time does not
  // show it: only the host's refusal stands between the move and the file.
  dir.WriteFile("SVGA/CAR.GIF", "intruder");
  SetModified(dir.At("SVGA"), 1000000000);
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\CAR.GIF", "D:\\SVGA\\CAR.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(dir.ReadFile("PICS/CAR.GIF"), "mover");
  EXPECT_EQ(dir.ReadFile("SVGA/CAR.GIF"), "intruder");
}

// The file a search has just delivered is moved by its DOS name without a
// second look-up; its name in another directory still names a file there,
// or none.
TEST_F(Rename, TheNameOfTheFileJustFoundInAnotherDirectoryNamesAFileThere) {
  dir.WriteFile("PICS/CAR.GIF", "in pics");
  dir.WriteFile("SVGA/CAR.GIF", "in svga");
  dir.MakeDir("VGA");
  dir.WriteFile("VGA/OTHER.GIF", "in vga");
  // The directory texts are resolved and remembered before the search.
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\CAR.GIF"), "in svga");
  EXPECT_EQ(ReadThroughDos("D:\\VGA\\OTHER.GIF"), "in vga");
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\CAR.GIF"), 0);
  RenameFile("D:\\SVGA\\CAR.GIF", "D:\\SVGA\\BUS.GIF");
  ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\CAR.GIF"), 0);
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\VGA\\CAR.GIF", "D:\\VGA\\BUS.GIF"); }), kErrFileNotFound);
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"CAR.GIF"});
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{"BUS.GIF"});
  EXPECT_EQ(dir.ReadFile("SVGA/BUS.GIF"), "in svga");
  EXPECT_EQ(dir.List("VGA"), std::vector<std::string>{"OTHER.GIF"});
}

TEST_F(Rename, AMovedFileDropsOutOfTheSearchThatFoundIt) {
  for (const char* name : {"PICS/A.GIF", "PICS/B.GIF", "PICS/C.GIF", "PICS/D.GIF"}) dir.WriteFile(name, name);
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\*.GIF"), 0);
  EXPECT_EQ(RecordName(area), "A.GIF");
  RenameFile("D:\\PICS\\A.GIF", "D:\\SVGA\\A.GIF");
  RenameFile("D:\\PICS\\B.GIF", "D:\\PICS\\Z.GIF");  // not yet delivered: skipped, and Z is new
  ASSERT_EQ(FindNextIn(area), 0);
  EXPECT_EQ(RecordName(area), "C.GIF");
  ASSERT_EQ(FindNextIn(area), 0);
  EXPECT_EQ(RecordName(area), "D.GIF");
  EXPECT_EQ(FindNextIn(area), 18);
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"C.GIF", "D.GIF", "Z.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\Z.GIF"), "PICS/B.GIF");
  EXPECT_EQ(ErrorOf([] { ReadThroughDos("D:\\PICS\\B.GIF"); }), kErrFileNotFound);
}

}  // namespace
