// Symbolic links among the pictures, as a user who may only put links in a
// folder that someone else sorts would plant them: the file a link leads to
// is read, never written or stamped, and a link moves only where it then
// still leads to its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/file_times.h"
#include "tests/support/output_lines.h"

namespace {

const std::int64_t kLongAgo = LocalSeconds(1995, 6, 1, 12, 0, 0);

std::string LinkText(const std::string& path) {
  char text[4096];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// A picture elsewhere, and links to it in the scanned folder: one by an
// absolute path, one by a relative one.
struct LinkedTree {
  TempDir root;
  std::string target;
  std::string bytes = PictureBytes(PictureMode::Svga, 7);
  LinkedTree() {
    root.MakeDir("pics/SVGA");
    root.MakeDir("elsewhere");
    root.WriteFile("elsewhere/PASSWD", bytes);
    target = root.At("elsewhere/PASSWD");
    SetModified(target, kLongAgo);
    EXPECT_EQ(symlink(target.c_str(), root.At("pics/ABS.GIF").c_str()), 0);
    EXPECT_EQ(symlink("../elsewhere/PASSWD", root.At("pics/REL.GIF").c_str()), 0);
  }
  BinaryRun Run(const std::vector<std::string>& arguments) const {
    return RunOnDrive(root, arguments, std::string(100, 'n'), {{"PRUVO", "$M"}});
  }
};

TEST(HostileLinks, TheFileALinkLeadsToIsNeverWrittenNorStamped) {
  struct Case {
    const char* spec;
  };
  for (const Case c : {Case{"D:\\PICS\\ABS.GIF"}, Case{"D:\\PICS\\REL.GIF"}, Case{"D:\\PICS\\*.GIF"}}) {
    SCOPED_TRACE(c.spec);
    const LinkedTree tree;
    const BinaryRun run = tree.Run({c.spec, "/U"});
    EXPECT_EQ(run.exitCode, 0);
    // Found and reported as the file it leads to, the write-back refused.
    const std::vector<int> errors = ErrorNumbers(run.output);
    EXPECT_FALSE(errors.empty());
    for (const int number : errors) EXPECT_EQ(number, 75) << run.output;
    EXPECT_EQ(ReportedNames(run.output).size(), errors.size()) << run.output;
    EXPECT_EQ(tree.root.ReadFile("elsewhere/PASSWD"), tree.bytes);
    EXPECT_EQ(ModifiedSeconds(tree.target), kLongAgo);
  }
}

TEST(HostileLinks, ALinkMovesOnlyWhereItStillLeadsToItsFile) {
  const LinkedTree tree;
  const BinaryRun run = tree.Run({"D:\\PICS\\*.GIF", "/S:D:\\PICS\\SVGA\\"});
  EXPECT_EQ(run.exitCode, 0);
  // The absolute link moves as the link it is; the relative one would lead
  // nowhere from the destination, and stays (75).
  EXPECT_EQ(ErrorNumbers(run.output), std::vector<int>{75}) << run.output;
  EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"ABS.GIF", "REL.GIF"}));
  EXPECT_EQ(LinkText(tree.root.At("pics/SVGA/ABS.GIF")), tree.target);
  EXPECT_EQ(LinkText(tree.root.At("pics/REL.GIF")), "../elsewhere/PASSWD");
  EXPECT_FALSE(tree.root.Exists("pics/SVGA/REL.GIF"));
  EXPECT_FALSE(tree.root.Exists("pics/ABS.GIF"));
  EXPECT_EQ(tree.root.ReadFile("elsewhere/PASSWD"), tree.bytes);
}

}  // namespace
