// Two runs at once that move into one directory: each sees the other's
// moves, so neither makes a name there that differs from another only in
// letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"

namespace {

std::string Upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return name;
}

TEST(ConcurrentRuns, TwoRunsMovingIntoOneDirectoryMakeNoCaseTwins) {
  // Lower-case names in S1, the same names in upper case in S2.
  const int count = 2000;
  TempDir drive;
  drive.MakeDir("S1");
  drive.MakeDir("S2");
  drive.MakeDir("T");
  const std::string svga = GifFile("GIF89a", 640, 480, 0xF7);
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "p%05d.gif", i);
    drive.WriteFile(std::string("S1/") + name, svga);
    drive.WriteFile("S2/" + Upper(name), svga);
  }
  drive.WriteFile("keys", std::string(count + 1, 'n'));

  // One process starts the other run in the background, then makes its
  // own; the second run's report goes to a file.
  BinaryOptions options;
  options.launcher = {"/bin/sh", "-c",
                      "\"$0\" 'D:\\S2\\*.GIF' '/S:D:\\T\\' <\"$KEYS\" >\"$SECOND\" & \"$0\" \"$@\"; wait"};
  options.arguments = {"D:\\S1\\*.GIF", "/S:D:\\T\\"};
  options.input = std::string(count + 1, 'n');
  options.environment = {{"PRUVO", "$M"},
                         {"PRUVO_DRIVES", "D=" + drive.path()},
                         {"KEYS", drive.At("keys")},
                         {"SECOND", drive.At("second")}};
  options.timeoutSeconds = 120;
  const BinaryRun run = RunPruvoBinary(options);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_FALSE(run.timedOut);

  const std::vector<std::string> target = drive.List("T");
  std::set<std::string> folded;
  std::vector<std::string> twins;
  for (const std::string& file : target) {
    if (!folded.insert(Upper(file)).second) twins.push_back(file);
  }
  EXPECT_EQ(twins.size(), 0u) << "for example " << (twins.empty() ? "" : twins.front());
  // Every name once in T, the other of each pair where it was; each file
  // that stayed has its "Unable to move" line.
  EXPECT_EQ(folded.size(), static_cast<std::size_t>(count));
  const std::size_t stayed = drive.List("S1").size() + drive.List("S2").size();
  EXPECT_EQ(target.size() + stayed, static_cast<std::size_t>(2 * count));
  EXPECT_EQ(static_cast<std::size_t>(MoveLineCount(run.output) + MoveLineCount(drive.ReadFile("second"))),
            stayed);
}

// Two runs sort one folder at once: the second finds files that the first
// has just moved. Its "Unable to move" line stands, and its hint says where
// the file went; no hint says that a file stays which is no longer there.
TEST(ConcurrentRuns, TheHintForAFileAnotherRunJustMovedSaysWhereItWent) {
  const int count = 2000;
  TempDir drive;
  drive.MakeDir("S");
  drive.MakeDir("T");
  const std::string svga = GifFile("GIF89a", 640, 480, 0xF7);
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "P%05d.GIF", i);
    drive.WriteFile(std::string("S/") + name, svga);
  }
  drive.WriteFile("keys", std::string(count + 1, 'n'));
  BinaryOptions options;
  options.launcher = {"/bin/sh", "-c",
                      "\"$0\" \"$@\" <\"$KEYS\" >\"$SECOND\" 2>\"$SECOND_ERRORS\" & \"$0\" \"$@\"; wait"};
  options.arguments = {"D:\\S\\*.GIF", "/S:D:\\T\\"};
  options.input = std::string(count + 1, 'n');
  options.environment = {{"PRUVO", "$M"},
                         {"PRUVO_DRIVES", "D=" + drive.path()},
                         {"KEYS", drive.At("keys")},
                         {"SECOND", drive.At("second")},
                         {"SECOND_ERRORS", drive.At("second-errors")}};
  options.timeoutSeconds = 120;
  const BinaryRun run = RunPruvoBinary(options);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(drive.List("T").size(), static_cast<std::size_t>(count));
  EXPECT_TRUE(drive.List("S").empty());
  const int refused = MoveLineCount(run.output) + MoveLineCount(drive.ReadFile("second"));
  const std::string errors = run.errors + drive.ReadFile("second-errors");
  EXPECT_EQ(errors.find("both stay"), std::string::npos) << errors;
  if (refused > 0) {
    EXPECT_NE(errors.find("another run or program has just moved it to D:\\T\\P"), std::string::npos)
        << errors;
  }
}

}  // namespace
