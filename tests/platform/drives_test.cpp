// The drive letters: C: the host root, PRUVO_DRIVES for the others.
#include "platform/dosfs/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Index 0 stands for A: and 25 for Z:, so the letter must be a capital. 'd' - 'A' is 35, past the
// end of the 26 entries.
std::string Mapped(const std::vector<std::string>& map, char letter) {
  return map[static_cast<std::size_t>(letter - 'A')];
}

TEST(ParseDriveMap, LetterEqualsDirectoryEntriesSeparatedBySemicolons) {
  struct Case {
    const char* text;
    std::vector<std::pair<char, std::string>> mapped;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"D=/mnt/usb;E=/srv/pics", {{'D', "/mnt/usb"}, {'E', "/srv/pics"}}},
      {"d=/lower", {{'D', "/lower"}}},
      {"C=/remapped", {{'C', "/remapped"}}},
      {"D=/first;D=/second", {{'D', "/second"}}},
      {";;D=/x;", {{'D', "/x"}}},
      {"D=/a=b;E=/with blank", {{'D', "/a=b"}, {'E', "/with blank"}}},
      {"D=relative", {{'D', "relative"}}},
      // Not of the form: no letter, no equals sign, nothing after it.
      {"D/x;DD=/x;1=/x;D=;=/x; D=/x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsing looks at the text alone: none of these directories has to exist, and "relative"
    // comes back as it was written. Loading the map is what the Drives tests below cover.
    const std::vector<std::string> map = ParseDriveMap(c.text);
    ASSERT_EQ(map.size(), 26u);
    // Letters that a case does not list stay empty strings. Comparing all 26 entries therefore
    // also catches a path that landed on a second letter.
    std::vector<std::string> expected(26);
    for (const auto& [letter, path] : c.mapped) expected[static_cast<std::size_t>(letter - 'A')] = path;
    EXPECT_EQ(map, expected);
  }
  EXPECT_EQ(Mapped(ParseDriveMap("Z=/z"), 'Z'), "/z");
}

// Puts back the process-wide state its tests change: the working directory, PRUVO_DRIVES and the
// drives loaded from them.
struct Drives : ::testing::Test {
  void SetUp() override {
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    workingDirectory = current;
  }
  void TearDown() override {
    // The directory and the variable are put back before LoadDrives, because the loaded drives
    // depend on both. In the other order the next test would start with this one's drives.
    EXPECT_EQ(chdir(workingDirectory.c_str()), 0);
    unsetenv("PRUVO_DRIVES");
    LoadDrives();
  }
  // Call this after chdir: the tests expect the drives to reflect the working directory at the
  // time of loading.
  void Load(const std::string& map) {
    setenv("PRUVO_DRIVES", map.c_str(), 1);
    LoadDrives();
  }
  std::string workingDirectory;
};

TEST_F(Drives, CIsTheHostRootWithTheWorkingDirectoryAsItsCurrentDirectory) {
  TempDir dir;
  dir.MakeDir("sub/deeper");
  ASSERT_EQ(chdir(dir.At("sub/deeper").c_str()), 0);
  Load("");
  ASSERT_TRUE(DriveExists('C'));
  EXPECT_EQ(DriveRoot('C'), "/");
  std::vector<std::string> expected;
  const std::string path = dir.At("sub/deeper");
  // Splits the path at its slashes, starting at 1 to skip the leading one: "/tmp/x/sub" gives
  // "tmp", "x", "sub". For the last part find returns npos, so substr takes the rest and from
  // moves to the size, which ends the loop.
  for (std::size_t from = 1; from < path.size();) {
    const std::size_t end = path.find('/', from);
    expected.push_back(path.substr(from, end - from));
    from = end == std::string::npos ? path.size() : end + 1;
  }
  EXPECT_EQ(DriveCurrentHostParts('C'), expected);
  for (const char letter : {'A', 'B', 'D', 'Z'}) EXPECT_FALSE(DriveExists(letter)) << letter;
  // '@' and '[' are the characters just before 'A' and just after 'Z', so a range check that is
  // off by one shows here.
  EXPECT_FALSE(DriveExists('@'));
  EXPECT_FALSE(DriveExists('['));
}

TEST_F(Drives, MappedDrivesStartAtTheirRoot) {
  TempDir one;
  TempDir two;
  one.MakeDir("sub");
  ASSERT_EQ(chdir(one.At("sub").c_str()), 0);
  Load("D=" + one.path() + "/;e=" + two.path() + ";F=" + two.At("missing"));
  ASSERT_TRUE(DriveExists('D'));
  EXPECT_EQ(DriveRoot('D'), one.path()) << "no trailing slash";
  EXPECT_TRUE(DriveCurrentHostParts('D').empty()) << "a drive other than the default starts at its root";
  ASSERT_TRUE(DriveExists('E'));
  EXPECT_EQ(DriveRoot('E'), two.path());
  EXPECT_FALSE(DriveExists('F')) << "a directory that does not exist maps nothing";
  EXPECT_TRUE(DriveExists('C'));
}

TEST_F(Drives, ARemappedCKeepsTheWorkingDirectoryWhenItLiesInside) {
  TempDir dir;
  dir.MakeDir("pics/new");
  ASSERT_EQ(chdir(dir.At("pics/new").c_str()), 0);
  Load("C=" + dir.path());
  EXPECT_EQ(DriveRoot('C'), dir.path());
  EXPECT_EQ(DriveCurrentHostParts('C'), (std::vector<std::string>{"pics", "new"}));

  TempDir elsewhere;
  // The map is the same as before and just the working directory differs, so loading again must
  // drop the parts "pics" and "new".
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  Load("C=" + dir.path());
  EXPECT_TRUE(DriveCurrentHostParts('C').empty()) << "outside the mapped directory: its root";
}

TEST_F(Drives, ARelativeDirectoryIsTakenFromTheWorkingDirectory) {
  TempDir dir;
  dir.MakeDir("rel");
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Load("D=rel");
  ASSERT_TRUE(DriveExists('D'));
  EXPECT_EQ(DriveRoot('D'), dir.At("rel"));
}

}  // namespace
