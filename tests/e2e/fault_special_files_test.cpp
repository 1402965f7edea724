// Entries that are not plain pictures: FIFOs, sockets, dangling and looping
// links, unreadable files and directories (for root and for an unprivileged
// user), and paths at the length limit. None makes the scan wait, and none
// is lost, altered or added to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/fault_runs.h"
#include "tests/support/file_census.h"
#include "tests/support/output_lines.h"

namespace {

constexpr int kTimeLimitSeconds = 30;

BinaryOptions OptionsOn(const std::string& driveRoot, std::vector<std::string> arguments) {
  BinaryOptions options;
  options.arguments = std::move(arguments);
  options.input = std::string(100, 'n');
  options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + driveRoot}};
  options.timeoutSeconds = kTimeLimitSeconds;
  return options;
}

void ExpectCleanEnd(const BinaryRun& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
}

// A socket bound at `path`, left behind as an entry when its descriptor
// closes.
bool MakeSocketEntry(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

std::string Line(const std::string& name, const std::string& mode) {
  std::string line = name;
  line.resize(13, ' ');
  return line + mode;
}

TEST(FaultSpecialFiles, FifosSocketsAndBrokenLinksAreNeverFoundNorTouched) {
  // Short host paths, as a socket's path has a small limit.
  TempDir root;
  root.MakeDir("pics/SVGA");
  root.MakeDir("pics/DIR.GIF");
  root.MakeDir("real");
  root.WriteFile("pics/A.GIF", PictureBytes(PictureMode::Svga, 1));
  root.WriteFile("real/TARGET.BIN", PictureBytes(PictureMode::Svga, 2));
  ASSERT_EQ(mkfifo(root.At("pics/FIFO.GIF").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(root.At("pics/RO_FIFO.GIF").c_str(), 0444), 0);
  ASSERT_TRUE(MakeSocketEntry(root.At("pics/SOCK.GIF")));
  ASSERT_EQ(symlink("NOWHERE.GIF", root.At("pics/DANGLE.GIF").c_str()), 0);
  ASSERT_EQ(symlink("LOOP.GIF", root.At("pics/LOOP.GIF").c_str()), 0);
  ASSERT_EQ(symlink("PING.GIF", root.At("pics/PONG.GIF").c_str()), 0);
  ASSERT_EQ(symlink("PONG.GIF", root.At("pics/PING.GIF").c_str()), 0);
  ASSERT_EQ(symlink(root.At("real/TARGET.BIN").c_str(), root.At("pics/LINK.GIF").c_str()), 0);
  ASSERT_EQ(symlink(root.At("pics/DIR.GIF").c_str(), root.At("pics/TODIR.GIF").c_str()), 0);
  const Census before = TakeCensus(root.path());

  const BinaryRun run = RunPruvoBinary(OptionsOn(root.At("pics"), {"D:\\*.GIF", "/U", "/S:D:\\SVGA\\"}));

  ExpectCleanEnd(run);
  // Only the picture and the link to a file are found; both move. The link's
  // target is read, never written back (75).
  EXPECT_EQ(ShownLines(run.output),
            (std::vector<std::string>{Line("A.GIF", "SVGA"), "error 75", Line("LINK.GIF", "SVGA")}))
      << run.output;
  std::vector<ExpectedFile> expected = {
      {{"pics/SVGA/A.GIF"}, {before.at("pics/A.GIF").bytes}},
      {{"pics/SVGA/LINK.GIF"}, {root.At("real/TARGET.BIN")}, EntryKind::Link},
      {{"real/TARGET.BIN"}, {before.at("real/TARGET.BIN").bytes}},
  };
  Census unchanged = before;
  for (const char* moved : {"pics/A.GIF", "pics/LINK.GIF", "real/TARGET.BIN"}) unchanged.erase(moved);
  EXPECT_TRUE(LeavesExactly(TakeCensus(root.path()), expected, unchanged));
}

// A picture of each kind of lock: a file without any permission, one in a
// directory without any permission, and a destination without any.
struct LockedTree {
  TempDir root;
  LockedTree() {
    root.MakeDir("pics/SHUT");
    root.MakeDir("pics/SVGA");
    root.WriteFile("pics/LOCKED.GIF", PictureBytes(PictureMode::Vga, 1));
    root.WriteFile("pics/OPEN.GIF", PictureBytes(PictureMode::Svga, 2));
    root.WriteFile("pics/SHUT/INSIDE.GIF", PictureBytes(PictureMode::Ega, 3));
    chmod(root.path().c_str(), 0755);
  }
  void Lock() const {
    chmod(root.At("pics/LOCKED.GIF").c_str(), 0);
    chmod(root.At("pics/SHUT").c_str(), 0);
    chmod(root.At("pics/SVGA").c_str(), 0);
  }
};

TEST(FaultSpecialFiles, AsRootUnreadableEntriesAreReadAndOnlyTheReadOnlyRuleHolds) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root only";
  LockedTree tree;
  tree.Lock();
  const Census before = TakeCensus(tree.root.path());

  const BinaryRun inside = RunPruvoBinary(OptionsOn(tree.root.At("pics"), {"D:\\SHUT\\*.GIF", "/U"}));
  const BinaryRun run =
      RunPruvoBinary(OptionsOn(tree.root.At("pics"), {"D:\\*.GIF", "/U", "/S:D:\\SVGA\\", "/V:D:\\SHUT\\"}));

  ExpectCleanEnd(run);
  ExpectCleanEnd(inside);
  // LOCKED.GIF has no write permission bit: read-only even for root, so its
  // write-back is refused (75); root may still read it and move it.
  EXPECT_EQ(ShownLines(run.output),
            (std::vector<std::string>{"error 75", Line("LOCKED.GIF", "VGA"), Line("OPEN.GIF", "SVGA")}))
      << run.output;
  EXPECT_EQ(ShownLines(inside.output), std::vector<std::string>{Line("INSIDE.GIF", "EGA")}) << inside.output;
  EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(tree.root.path()), {"pics/SVGA", "pics/SHUT"}));
  EXPECT_TRUE(tree.root.Exists("pics/SHUT/LOCKED.GIF"));
  EXPECT_TRUE(tree.root.Exists("pics/SVGA/OPEN.GIF"));
}

TEST(FaultSpecialFiles, AsAnUnprivilegedUserUnreadableEntriesFailOneLineEach) {
  std::string why;
  if (!CanRunUnprivileged(why)) GTEST_SKIP() << why;
  LockedTree tree;
  GiveToUnprivilegedUser(tree.root.At("pics"));
  tree.Lock();
  const Census before = TakeCensus(tree.root.path());

  const BinaryRun inside =
      RunPruvoBinaryUnprivileged(OptionsOn(tree.root.At("pics"), {"D:\\SHUT\\*.GIF", "/U"}));
  const BinaryRun run = RunPruvoBinaryUnprivileged(
      OptionsOn(tree.root.At("pics"), {"D:\\*.GIF", "/U", "/S:D:\\SVGA\\", "/V:D:\\SHUT\\"}));

  ExpectCleanEnd(run);
  ExpectCleanEnd(inside);
  // LOCKED.GIF cannot be opened at all (75), so its read and write-back
  // find no open file (52) and its line is its name alone. OPEN.GIF cannot
  // enter the closed SVGA directory: access denied, which DOS reports as an
  // existing target (58).
  EXPECT_EQ(ShownLines(run.output),
            (std::vector<std::string>{"error 75", "error 52", "error 52", Line("LOCKED.GIF", ""),
                                      "Unable to move D:\\OPEN.GIF", Line("OPEN.GIF", "SVGA")}))
      << run.output;
  // A directory that cannot be read shows no file.
  EXPECT_TRUE(ShownLines(inside.output).empty()) << inside.output;
  EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(tree.root.path())));
}

// --- Paths at the limit of 129 characters ---------------------------------

// D:\ and twelve directories of 8 letters and one of 6, each with its
// backslash: 118 characters, so that a name of 11 characters makes a path
// of 129 and one of 12 a path of 130. `letter` picks the letters.
constexpr int kDeepPrefixLength = 118;

std::string DeepHostPath(char letter) {
  std::string path;
  for (int level = 0; level < 12; ++level) path += std::string(8, letter) + "/";
  return path + std::string(6, letter);
}

std::string DeepDosPath(char letter) {
  std::string path = "D:\\" + DeepHostPath(letter) + "\\";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(FaultSpecialFiles, PathsOfUpTo129CharactersWorkAndLongerOnesAreRefused) {
  const std::string at = "ABCDEFG.GIF";     // 118 + 11 = 129
  const std::string past = "ABCDEFGH.GIF";  // 118 + 12 = 130
  ASSERT_EQ(DeepDosPath('P').size(), static_cast<std::size_t>(kDeepPrefixLength));
  ASSERT_EQ(DeepDosPath('P').size() + at.size(), 129u);
  TempDir root;
  const std::string probed = "pics/" + DeepHostPath('P');  // files opened there
  const std::string target = "pics/" + DeepHostPath('T');  // files moved there
  root.MakeDir(probed);
  root.MakeDir(target);
  root.WriteFile(probed + "/" + at, PictureBytes(PictureMode::Svga, 1));
  root.WriteFile(probed + "/" + past, PictureBytes(PictureMode::Svga, 2));
  root.WriteFile("pics/" + at, PictureBytes(PictureMode::Svga, 3));
  root.WriteFile("pics/" + past, PictureBytes(PictureMode::Svga, 4));
  const Census before = TakeCensus(root.path());

  const BinaryRun probe = RunPruvoBinary(OptionsOn(root.At("pics"), {DeepDosPath('P') + "*.GIF", "/U"}));
  const BinaryRun move = RunPruvoBinary(OptionsOn(root.At("pics"), {"D:\\*.GIF", "/S:" + DeepDosPath('T')}));

  ExpectCleanEnd(probe);
  ExpectCleanEnd(move);
  // The path of 130 characters breaks the rules of names (64): nothing is
  // open for the read and the write-back (52), and its line is its name.
  EXPECT_EQ(ShownLines(probe.output),
            (std::vector<std::string>{Line(at, "SVGA"), "error 64", "error 52", "error 52", Line(past, "")}))
      << probe.output;
  EXPECT_EQ(ShownLines(move.output),
            (std::vector<std::string>{Line(at, "SVGA"), "error 64", Line(past, "SVGA")}))
      << move.output;
  EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(root.path()), {target}));
  EXPECT_TRUE(root.Exists(target + "/" + at)) << "the move to 129 characters was made";
  EXPECT_TRUE(root.Exists("pics/" + past)) << "the move to 130 characters was refused";

  // A search spec of 129 characters finds its file; one of 130 finds none.
  const BinaryRun searchAt = RunPruvoBinary(OptionsOn(root.At("pics"), {DeepDosPath('P') + at}));
  const BinaryRun searchPast = RunPruvoBinary(OptionsOn(root.At("pics"), {DeepDosPath('P') + past}));
  ExpectCleanEnd(searchAt);
  ExpectCleanEnd(searchPast);
  EXPECT_EQ(ShownLines(searchAt.output), std::vector<std::string>{Line(at, "SVGA")}) << searchAt.output;
  EXPECT_TRUE(ShownLines(searchPast.output).empty()) << searchPast.output;
}

}  // namespace
