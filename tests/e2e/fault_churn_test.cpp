// Directories that change under the scan, and directories of many odd names:
// every file is left exactly once, with its bytes, and nothing is added.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>  // renameat2
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/file_census.h"
#include "tests/support/file_watch.h"
#include "tests/support/output_lines.h"
#include "tests/support/pty.h"

namespace {

// --- Another process at work in the directory -----------------------------

constexpr std::uint32_t kChurnedPictures = 3000;

std::string PictureName(std::uint32_t serial, const char* suffix = "") {
  char name[32];
  std::snprintf(name, sizeof name, "P%04u%s.GIF", serial, suffix);
  return name;
}

std::string DestinationOf(PictureMode mode, const std::string& name) {
  return std::string("pics/") + ModeDirectory(mode) + "/" + name;
}

// What the other process does to picture `serial`, by its last digit.
enum class Churn { None, Delete, Replace, AddInDestination, AddBeside, SwapInFifo };

Churn ChurnOf(std::uint32_t serial) {
  switch (serial % 10) {
    case 1: return Churn::Delete;
    case 3: return Churn::Replace;
    case 5: return Churn::AddInDestination;
    case 7: return Churn::AddBeside;
    case 9: return Churn::SwapInFifo;
    default: return Churn::None;
  }
}

std::string ReplacementBytes(std::uint32_t serial) {
  return PictureBytes(MixedMode(serial + 1), 100000 + serial);
}
std::string BesideBytes(std::uint32_t serial) { return PictureBytes(MixedMode(serial), 200000 + serial); }
std::string IntruderBytes(std::uint32_t serial) { return "intruder " + std::to_string(serial); }

bool WriteNew(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return whole;
}

// Each change is atomic and refuses to act on a file that the scan has
// already moved away, so its outcome decides where every file must be.
bool DoChurn(const TempDir& root, std::uint32_t serial) {
  const std::string name = PictureName(serial);
  const std::string path = root.At("pics/" + name);
  switch (ChurnOf(serial)) {
    case Churn::Delete: return unlink(path.c_str()) == 0;
    case Churn::Replace: {
      // A new file swapped in for the old one, which then goes: a file
      // replaced the way editors save.
      const std::string scratch = root.At("pics/.churn" + std::to_string(serial));
      if (!WriteNew(scratch, ReplacementBytes(serial))) return false;
      const bool swapped = renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
      unlink(scratch.c_str());
      return swapped;
    }
    case Churn::SwapInFifo: {
      // A FIFO takes the file's place, which a scan that opened it blindly
      // would wait on for ever.
      const std::string scratch = root.At("pics/.fifo" + std::to_string(serial));
      if (mkfifo(scratch.c_str(), 0644) != 0) return false;
      const bool swapped = renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
      unlink(scratch.c_str());
      return swapped;
    }
    case Churn::AddInDestination:
      return WriteNew(root.At(DestinationOf(MixedMode(serial), name)), IntruderBytes(serial));
    case Churn::AddBeside: return WriteNew(root.At("pics/" + PictureName(serial, "X")), BesideBytes(serial));
    case Churn::None: return true;
  }
  return false;
}

// The other process: waits (a bounded time) for the scan's first move, as
// `destinationWatch` on every destination reports it, then
// changes the pictures from the last name back, so that it meets the scan
// on its way: the changes before the meeting find files the scan has yet to
// reach, those after it files the scan has moved. Reports one byte per
// change in name order, '1' when it took place.
int Churner(const TempDir& root, int destinationWatch, int reportFd) {
  WaitForFileEvent(destinationWatch, 10000);
  std::string outcomes;
  for (std::uint32_t serial = kChurnedPictures; serial-- > 0;) {
    if (ChurnOf(serial) == Churn::None) continue;
    outcomes.push_back(DoChurn(root, serial) ? '1' : '0');
  }
  std::reverse(outcomes.begin(), outcomes.end());
  SendMessage(reportFd, outcomes);
  return 0;
}

TEST(FaultChurn, FilesDeletedReplacedAndAddedDuringTheScanAreNeitherLostNorDuplicated) {
  // Deleted, replaced by a new file or by a FIFO, joined by a new file
  // beside them or by one of their name in their destination.
  TempDir root;
  for (const std::string& directory : EveryModeDirectory("pics/")) root.MakeDir(directory);
  for (std::uint32_t serial = 0; serial < kChurnedPictures; ++serial) {
    root.WriteFile("pics/" + PictureName(serial), PictureBytes(MixedMode(serial), serial));
  }
  const Census before = TakeCensus(root.path());

  std::vector<std::string> destinations;
  for (const std::string& directory : EveryModeDirectory("pics/")) destinations.push_back(root.At(directory));
  const int watch = StartFileWatch(destinations, IN_CREATE | IN_MOVED_TO);
  ASSERT_GE(watch, 0) << "no inotify watch here";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t churner = ForkChild([&] { return Churner(root, watch, report[1]); });
  ASSERT_GT(churner, 0);
  close(watch);
  std::vector<std::string> arguments = {"D:\\*.GIF", "/U"};
  for (const std::string& option : EveryModeOption("D:\\")) arguments.push_back(option);
  BinaryOptions options;
  options.arguments = arguments;
  options.input = std::string(2 * kChurnedPictures, 'n');
  options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + root.At("pics")}};
  options.timeoutSeconds = 60;
  const BinaryRun run = RunPruvoBinary(options);
  const ChildEnd churnEnd = WaitChild(churner);
  std::string outcomes;
  ASSERT_TRUE(ReceiveMessage(report[0], outcomes));
  close(report[0]);
  close(report[1]);

  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(churnEnd.exited && churnEnd.code == 0);
  const std::vector<std::string> names = ReportedNames(run.output);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "a file reported twice";

  // Where each file must be, given what the other process managed to do.
  std::vector<ExpectedFile> expected;
  std::size_t next = 0;
  int changes[2] = {0, 0};  // refused, done
  for (std::uint32_t serial = 0; serial < kChurnedPictures; ++serial) {
    const std::string name = PictureName(serial);
    const PictureMode mode = MixedMode(serial);
    ExpectedFile picture{{"pics/" + name, DestinationOf(mode, name)}, {PictureBytes(mode, serial)}};
    const Churn churn = ChurnOf(serial);
    const bool done = churn != Churn::None && next < outcomes.size() && outcomes[next++] == '1';
    if (churn != Churn::None) ++changes[done ? 1 : 0];
    if (done && churn == Churn::Delete) continue;
    if (done && churn == Churn::Replace) {
      picture.contents = {ReplacementBytes(serial)};
      picture.places.push_back(DestinationOf(MixedMode(serial + 1), name));
    }
    if (done && churn == Churn::SwapInFifo) {
      picture.kind = EntryKind::Fifo;
      picture.contents = {""};
    }
    if (done && churn == Churn::AddInDestination) {
      expected.push_back(ExpectedFile{{DestinationOf(mode, name)}, {IntruderBytes(serial)}});
    }
    if (done && churn == Churn::AddBeside) {
      const std::string beside = PictureName(serial, "X");
      expected.push_back(
          ExpectedFile{{"pics/" + beside, DestinationOf(mode, beside)}, {BesideBytes(serial)}});
    }
    expected.push_back(picture);
  }
  Census directories;
  for (const auto& [path, entry] : before) {
    if (entry.kind == EntryKind::Directory) directories[path] = entry;
  }
  EXPECT_TRUE(LeavesExactly(TakeCensus(root.path()), expected, directories));
  RecordProperty("changes_done", changes[1]);
  RecordProperty("changes_refused", changes[0]);
}

// --- Ten thousand names of arbitrary bytes --------------------------------

constexpr std::uint32_t kOddNames = 10000;

// Names of 1 to 40 bytes, each any byte but "/" and NUL, from a fixed seed;
// no two alike, never "." or "..", never one of the destinations' names.
std::vector<std::string> OddNames() {
  std::mt19937 random(1991);
  std::set<std::string> taken = {".", ".."};
  for (const PictureMode mode : kPictureModes) taken.insert(ModeDirectory(mode));
  std::vector<std::string> names;
  while (names.size() < kOddNames) {
    // Short names half the time, so that valid 8.3 names, case twins and
    // crowded aliases occur as well as long ones.
    const std::uint32_t length = 1 + random() % (random() % 2 == 0 ? 12 : 40);
    std::string name;
    while (name.size() < length) {
      const auto byte = static_cast<char>(1 + random() % 255);
      if (byte != '/') name.push_back(byte);
    }
    if (taken.insert(name).second) names.push_back(name);
  }
  return names;
}

TEST(FaultChurn, TenThousandArbitraryNamesAreScannedAndMovedWithoutLossOrDuplicate) {
  TempDir root;
  for (const std::string& directory : EveryModeDirectory("pics/")) root.MakeDir(directory);
  const std::vector<std::string> names = OddNames();
  std::vector<ExpectedFile> expected;
  std::size_t visible = 0;
  for (std::uint32_t serial = 0; serial < names.size(); ++serial) {
    const PictureMode mode = MixedMode(serial);
    const std::string bytes = PictureBytes(mode, serial);
    root.WriteFile("pics/" + names[serial], bytes);
    expected.push_back(ExpectedFile{{"pics/" + names[serial], DestinationOf(mode, names[serial])}, {bytes}});
    if (names[serial][0] != '.') ++visible;
  }
  const Census before = TakeCensus(root.path());
  ASSERT_EQ(before.size(), names.size() + 5);  // and pics with its four destinations

  std::vector<std::string> arguments = {"D:\\*.*"};
  for (const std::string& option : EveryModeOption("D:\\")) arguments.push_back(option);
  BinaryOptions options;
  options.arguments = arguments;
  options.input = std::string(kOddNames + 1, 'n');
  options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + root.At("pics")}};
  options.timeoutSeconds = 120;
  const BinaryRun run = RunPruvoBinary(options);

  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  // Every name the search can show (all but the hidden ones) once.
  const std::vector<std::string> reported = ReportedNames(run.output);
  EXPECT_EQ(reported.size(), visible);
  EXPECT_EQ(std::set<std::string>(reported.begin(), reported.end()).size(), reported.size());
  Census directories;
  for (const auto& [path, entry] : before) {
    if (entry.kind == EntryKind::Directory) directories[path] = entry;
  }
  const Census after = TakeCensus(root.path());
  EXPECT_TRUE(LeavesExactly(after, expected, directories));
  // A file that stayed, though the search showed it, was refused with a line.
  std::size_t stayed = 0;
  for (const std::string& name : names) {
    if (name[0] != '.' && after.count("pics/" + name) != 0) ++stayed;
  }
  EXPECT_EQ(stayed, static_cast<std::size_t>(MoveLineCount(run.output)) + ErrorNumbers(run.output).size())
      << run.output.substr(0, 4000);
  RecordProperty("visible", static_cast<int>(visible));
  RecordProperty("refused_moves", static_cast<int>(stayed));
}

}  // namespace
