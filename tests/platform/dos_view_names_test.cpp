// The 8.3 view of real host directories: the names a search shows, the
// aliases, and which file a typed name reaches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "tests/support/dos_calls.h"
#include "tests/support/file_times.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets the directory's modification time to `seconds`. A test sets it into
// the past before the view reads the directory, so that a later change
// shows however coarse the file system's clock, or sets it to a time of its
// own after a change, so that the change shows for certain.
void AgeDirectory(const TempDir& dir, const std::string& relative) {
  SetModified(dir.At(relative), 1000000000);
}

TEST(HostNamesInDos, ASearchShowsShortNamesUpperCasedAndAliasesForTheRest) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CAR.GIF", "CAR.GIF"},
      {"car.gif", "CAR~2.GIF"},  // case twins after the first in byte order, in that order
      {"Car.gif", "CAR~1.GIF"},
      {"holiday-photo.gif", "HOLIDA~1.GIF"},
      {"holiday-photos.gif", "HOLIDA~2.GIF"},
      {"caf\xC3\xA9.gif", "CAF_~1.GIF"},  // one _ for the whole UTF-8 sequence
      {"\xFF\xFE.gif", "__~1.GIF"},       // one _ for each byte that is no UTF-8
      {"readme", "README"},
      {"lower.txt", "LOWER.TXT"},
      {"two.dots.gif", "TWODOT~1.GIF"},
      {"with blank.gif", "WITHBL~1.GIF"},
      {"a+b.gif", "A_B~1.GIF"},
      {"LONGFILENAME.GIF", "LONGFI~1.GIF"},
      {"x.gifx", "X~1.GIF"},
  };
  std::set<std::string> expected;
  for (const auto& [host, dos] : files) {
    dir.WriteFile(host, host);
    expected.insert(dos);
  }
  dir.WriteFile(".hidden.gif", "hidden");
  dir.MakeDir("SUBDIR");
  MapDrives("D=" + dir.path());
  const std::vector<std::string> shown = SearchNames("D:\\*.*");
  EXPECT_EQ(shown, std::vector<std::string>(expected.begin(), expected.end())) << "ascending DOS names";
  // Each name reaches its own file.
  for (const auto& [host, dos] : files) {
    SCOPED_TRACE(host);
    EXPECT_EQ(ReadThroughDos("D:\\" + dos), host);
  }
}

TEST(HostNamesInDos, ALiteralNameThatLooksLikeAnAliasKeepsItAndTheAliasMovesOn) {
  TempDir dir;
  dir.WriteFile("holiday-photo.gif", "long");
  dir.WriteFile("HOLIDA~1.GIF", "literal");
  MapDrives("D=" + dir.path());
  EXPECT_EQ(SearchNames("D:\\HOLIDA*.GIF"), (std::vector<std::string>{"HOLIDA~1.GIF", "HOLIDA~2.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\HOLIDA~1.GIF"), "literal");
  EXPECT_EQ(ReadThroughDos("D:\\HOLIDA~2.GIF"), "long");
}

TEST(HostNamesInDos, ATypedNameIsLookedUpByDosNameThenWholeHostNameThenItsCut) {
  TempDir dir;
  dir.WriteFile("CAR.GIF", "upper");
  dir.WriteFile("car.gif", "lower");
  dir.WriteFile("holiday-photo.gif", "holiday");
  dir.WriteFile("Two Words.gif", "first in byte order");
  dir.WriteFile("two words.gif", "second");
  dir.WriteFile("LONGFILE.GIF", "cut");
  MapDrives("D=" + dir.path());
  struct Case {
    const char* typed;
    const char* reaches;
  };
  const std::vector<Case> cases = {
      {"CAR.GIF", "upper"},
      {"car.gif", "upper"},  // a DOS name first: CAR.GIF is the DOS name of CAR.GIF
      {"CAR~1.GIF", "lower"},
      {"car~1.gif", "lower"},
      {"holiday-photo.gif", "holiday"},  // the whole host name
      {"HOLIDAY-PHOTO.GIF", "holiday"},
      {"HOLIDA~1.GIF", "holiday"},
      {"TWO WORDS.GIF", "first in byte order"},
      {"two words.gif", "first in byte order"},
      {"TWOWOR~2.GIF", "second"},
      {"longfilename.gif", "cut"},  // cut to 8.3: LONGFILE.GIF
      {"LONGFILE.GIFX", "cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ReadThroughDos(std::string("D:\\") + c.typed), c.reaches);
  }
  EXPECT_EQ(ErrorOf([] { ReadThroughDos("D:\\HOLIDAY-.GIF"); }), kErrFileNotFound)
      << "no file shows that cut";
}

TEST(HostNamesInDos, AliasesStayPutWhenFilesMoveOutAndOthersArrive) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.MakeDir("OUT");
  dir.WriteFile("PICS/a-long-name-1.gif", "one");
  dir.WriteFile("PICS/a-long-name-2.gif", "two");
  AgeDirectory(dir, "PICS");
  MapDrives("D=" + dir.path());
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"A-LONG~1.GIF", "A-LONG~2.GIF"}));

  RenameFile("D:\\PICS\\A-LONG~1.GIF", "D:\\OUT\\A-LONG~1.GIF");
  // Another process adds a file whose host name sorts before the others.
  dir.WriteFile("PICS/a-long-name-0.gif", "zero");
  SetModified(dir.At("PICS"), 1500000000);
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"A-LONG~2.GIF", "A-LONG~3.GIF"}))
      << "~1 was handed out and stays reserved";
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\A-LONG~2.GIF"), "two");
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\A-LONG~3.GIF"), "zero");
  EXPECT_EQ(ErrorOf([] { ReadThroughDos("D:\\PICS\\A-LONG~1.GIF"); }), kErrFileNotFound);
  EXPECT_EQ(SearchNames("D:\\OUT\\*.*"), std::vector<std::string>{"A-LONG~1.GIF"});
  EXPECT_EQ(ReadThroughDos("D:\\OUT\\A-LONG~1.GIF"), "one");
  EXPECT_EQ(dir.List("OUT"), std::vector<std::string>{"a-long-name-1.gif"});

  // A new run names the directory afresh.
  MapDrives("D=" + dir.path());
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"A-LONG~1.GIF", "A-LONG~2.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\A-LONG~1.GIF"), "zero");
}

TEST(HostNamesInDos, FilesAddedRightAfterAMoveAreFoundInBothDirectories) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.MakeDir("OUT");
  dir.WriteFile("PICS/A.GIF", "a");
  AgeDirectory(dir, "PICS");
  AgeDirectory(dir, "OUT");
  MapDrives("D=" + dir.path());
  RenameFile("D:\\PICS\\A.GIF", "D:\\OUT\\A.GIF");
  struct stat afterMove {};
  ASSERT_EQ(stat(dir.At("PICS").c_str(), &afterMove), 0);
  dir.WriteFile("PICS/B.GIF", "b");
  dir.WriteFile("OUT/C.GIF", "c");
  // Even with the time the move gave it put back, the directory the file
  // left is read again.
  const timespec times[2] = {afterMove.st_atim, afterMove.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("PICS").c_str(), times, 0), 0);
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\B.GIF"), "b");
  EXPECT_EQ(ReadThroughDos("D:\\OUT\\C.GIF"), "c");
  EXPECT_EQ(SearchNames("D:\\PICS\\*.*"), std::vector<std::string>{"B.GIF"});
  EXPECT_EQ(SearchNames("D:\\OUT\\*.*"), (std::vector<std::string>{"A.GIF", "C.GIF"}));
}

TEST(HostNamesInDos, ADirectoryIsReadOnceAndAgainOnlyWhenItChanged) {
  TempDir dir;
  dir.WriteFile("FIRST.GIF", "1");
  AgeDirectory(dir, "");
  MapDrives("D=" + dir.path());
  EXPECT_EQ(SearchNames("D:\\*.GIF"), std::vector<std::string>{"FIRST.GIF"});

  // A file added while the directory keeps its modification time is not
  // seen: the table is not read again for a lookup that misses.
  dir.WriteFile("SECOND.GIF", "2");
  AgeDirectory(dir, "");
  EXPECT_EQ(ErrorOf([] { ReadThroughDos("D:\\SECOND.GIF"); }), kErrFileNotFound);

  // Once the directory has changed, a miss reads it again.
  dir.WriteFile("THIRD.GIF", "3");
  EXPECT_EQ(ReadThroughDos("D:\\SECOND.GIF"), "2");
  EXPECT_EQ(SearchNames("D:\\*.GIF"), (std::vector<std::string>{"FIRST.GIF", "SECOND.GIF", "THIRD.GIF"}));
}

// Names that agree far beyond the beginning they all share are still put
// in host-name order, and the alias numbers follow it.
TEST(HostNamesInDos, NamesThatAgreeLongAreNumberedInHostNameOrderToo) {
  TempDir dir;
  constexpr int kCount = 99;
  for (int i = kCount; i >= 1; --i) {
    char name[40];
    std::snprintf(name, sizeof name, "same-prefix-here-%02d.gif", i);
    dir.WriteFile(name, name);
  }
  dir.WriteFile("other-long-name.gif", "other");
  MapDrives("D=" + dir.path());
  EXPECT_EQ(ReadThroughDos("D:\\OTHER-~1.GIF"), "other");
  for (int i = 1; i <= kCount; ++i) {
    char alias[16];
    std::snprintf(alias, sizeof alias, i < 10 ? "SAME-P~%d.GIF" : "SAME-~%d.GIF", i);
    char host[40];
    std::snprintf(host, sizeof host, "same-prefix-here-%02d.gif", i);
    EXPECT_EQ(ReadThroughDos(std::string("D:\\") + alias), host) << alias;
  }
}

TEST(HostNamesInDos, ThousandsOfNamesOnOneStemAreNumberedInHostNameOrder) {
  TempDir dir;
  constexpr int kCount = 3000;
  for (int i = 1; i <= kCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.gif", i);
    dir.WriteFile(name, name);
  }
  MapDrives("D=" + dir.path());
  const std::vector<std::string> shown = SearchNames("D:\\*.GIF");
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "all distinct";
  struct Case {
    const char* alias;
    const char* host;
  };
  for (const Case& c : std::vector<Case>{{"PICTUR~1.GIF", "picture-0001.gif"},
                                         {"PICTUR~9.GIF", "picture-0009.gif"},
                                         {"PICTU~10.GIF", "picture-0010.gif"},
                                         {"PICT~100.GIF", "picture-0100.gif"},
                                         {"PIC~1000.GIF", "picture-1000.gif"},
                                         {"PIC~3000.GIF", "picture-3000.gif"}}) {
    SCOPED_TRACE(c.alias);
    EXPECT_EQ(ReadThroughDos(std::string("D:\\") + c.alias), c.host);
  }
}

}  // namespace
