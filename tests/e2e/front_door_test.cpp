// The Linux side of the program: the help and version flags, and the hints
// on standard error. Standard output stays the DOS console's transcript, so
// every run here compares it byte for byte as the other end-to-end tests
// do, and checks standard error beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"

namespace {

// The low three bits of the last argument give the colour count as 2 to the power n + 1: 3 gives
// 16 and 7 gives 256. The two pictures are reported as different modes, so a report line also
// tells which of two files was read.
const std::string kEga = GifFile("GIF87a", 320, 200, 0x03);   // 16 colours, height 200
const std::string kSvga = GifFile("GIF89a", 640, 480, 0xF7);  // 256 colours, height 480

// "pruvo MAJOR.MINOR (PRUVO v1B)" and a newline, the numbers in digits.
bool IsVersionLine(const std::string& text) {
  const std::string head = "pruvo ";
  const std::string tail = " (PRUVO v1B)\n";
  // The length test comes first, as head and tail may share a blank. "pruvo (PRUVO v1B)\n" has 18
  // characters and passes both comparisons, but head and tail need 6 + 13 = 19, and the
  // subtraction for the number would wrap around.
  if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  // What is left between the two: a line of 22 characters such as "pruvo 1.2 (PRUVO v1B)\n" leaves
  // 22 - 19 = 3, the "1.2".
  const std::string number = text.substr(head.size(), text.size() - head.size() - tail.size());
  const std::size_t dot = number.find('.');
  // An empty part is refused by hand, as all_of is true for an empty range; so "1." and ".2" fail.
  // The unsigned char keeps bytes above 127 from reaching isdigit as negative values, which is
  // undefined.
  const auto digits = [](const std::string& part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  // The number is split at its first dot, so "1.2.3" fails on the part "2.3". Without the npos
  // test "12" would pass: both substr calls would then return the whole text.
  return dot != std::string::npos && digits(number.substr(0, dot)) && digits(number.substr(dot + 1));
}

// Runs the program with drive D: mapped to `dir` and, unless told otherwise, started in `dir` too,
// so D:\A.GIF and a plain A.GIF name the same file.
BinaryRun RunIn(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& input,
                const std::string& workingDirectory = std::string()) {
  BinaryOptions options;
  options.arguments = arguments;
  options.input = input;
  options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + dir.path()}};
  options.workingDirectory = workingDirectory.empty() ? dir.path() : workingDirectory;
  return RunPruvoBinary(options);
}

// The usage screen is compared with that of a run without arguments, not with a text kept here, so
// a change of its wording does not break this test.
TEST(FrontDoor, HelpFlagsAloneShowTheUsageScreenOfAnEmptyTail) {
  BinaryOptions plain;
  const BinaryRun empty = RunPruvoBinary(plain);
  // This run is the yardstick for the loop below, so the test stops here if it failed.
  ASSERT_EQ(empty.exitCode, 0);
  for (const char* flag : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(flag);
    BinaryOptions options;
    options.arguments = {flag};
    const BinaryRun run = RunPruvoBinary(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, empty.output);
    EXPECT_EQ(run.errors, "");
  }
}

// Only the form of the line is checked, so a new version number needs no change here.
TEST(FrontDoor, VersionAlonePrintsOneLineAndNothingElse) {
  BinaryOptions options;
  options.arguments = {"--version"};
  const BinaryRun run = RunPruvoBinary(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(IsVersionLine(run.output)) << run.output;
  EXPECT_EQ(run.errors, "");
}

// A flag counts only as the single word of the command line and in its exact case; -H, --Help and
// a doubled --version all go to the scan as ordinary words.
TEST(FrontDoor, AFlagBesideOtherWordsIsPartOfTheDosTail) {
  // "--HELP" is then the spec, which names nothing: the banner alone.
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help", "x"}, {"x", "--version"}, {"--version", "--version"}, {"-H"}, {"--Help"}};
  for (const auto& arguments : commandLines) {
    // The lists of one word have no arguments[1], so the label looks at the size first.
    SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
    BinaryOptions options;
    options.arguments = arguments;
    // One keystroke, so that the input does not end before the search does.
    options.input = "n";
    const BinaryRun run = RunPruvoBinary(options);
    EXPECT_EQ(run.exitCode, 0);
    // Standard error is not compared, since a second word can bring the hint about ignored words.
    EXPECT_EQ(run.output, BannerText());
  }
}

// Each case: the pictures in the drive's folder, the command line, the
// input, and the exact standard output and standard error.
struct HintCase {
  const char* title;
  // Path below the drive's folder, then contents. A file such as EGA/keep is there for its
  // directory, which a move needs as its destination.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> arguments;
  // One byte is read per file. Two pictures with "n" stop after the first and give a hint; one
  // picture with "n" is enough, and spare bytes do no harm.
  std::string input;
  std::string output;  // after the banner
  // The whole of standard error, so an empty text means that no hint may appear.
  std::string errors;
};

// Three cases expect no hint at all: a name typed in its own case, input that ends with the
// search, and a clean run. They guard against hints that come when nothing went wrong.
TEST(FrontDoor, EachSilentTrapGivesItsHint) {
  // EGA and CAR make 6 letters and fit the 8 of a DOS name; EGA and PARROT make 9, which is why
  // the text speaks of an alias for that one.
  const std::string ega =
      "pruvo: the destination '/E:EGA' does not end in a backslash, so its text is put in "
      "front of each name and files are renamed ('/E:EGA' makes CAR.GIF into EGACAR.GIF, and a name "
      "that would no longer fit 8.3 keeps all of it: PARROT.GIF into EGAPARROT.GIF, shown under an alias): "
      "to move them into a directory, end it with one: pruvo '*.GIF' '/E:EGA\\'\n";
  // In the twin cases Cat.gif is the SVGA picture and CAT.GIF the EGA one. Naming Cat.gif reports
  // EGA, which proves that the upper-cased name opened the other file. Where two hints are due,
  // their order is part of the expected text: ignored words first, then the twin.
  const std::vector<HintCase> cases = {
      {"a wildcard the shell expanded",
       {{"A.GIF", kEga}, {"B.GIF", kEga}, {"C.GIF", kEga}},
       {"A.GIF", "B.GIF", "C.GIF"},
       "nnn",
       ReportLineText("A.GIF", "EGA"),
       "pruvo: 2 more words were ignored (B.GIF C.GIF): only the first word is the spec. Did the shell "
       "expand a wildcard? Quote it: pruvo '*.GIF'\n"},
      {"case twins named by the shell",
       {{"CAT.GIF", kEga}, {"Cat.gif", kSvga}},
       {"Cat.gif", "CAT.GIF"},
       "nn",
       ReportLineText("CAT.GIF", "EGA"),
       "pruvo: 1 more word was ignored (CAT.GIF): only the first word is the spec. Did the shell expand a "
       "wildcard? Quote it: pruvo '*.GIF'\n"
       "pruvo: 'Cat.gif' is upper-cased to CAT.GIF, which names its case twin; Cat.gif itself is shown as "
       "CAT~1.GIF: pruvo 'CAT~1.GIF'\n"},
      {"one case twin named by the shell",
       {{"PICS/CAT.GIF", kEga}, {"PICS/Cat.gif", kSvga}},
       {"D:\\PICS\\Cat.gif"},
       "nn",
       ReportLineText("CAT.GIF", "EGA"),
       "pruvo: 'D:\\PICS\\Cat.gif' is upper-cased to D:\\PICS\\CAT.GIF, which names its case twin; Cat.gif "
       "itself is shown as CAT~1.GIF: pruvo 'D:\\PICS\\CAT~1.GIF'\n"},
      {"a name typed in its own case",
       {{"CAT.GIF", kEga}, {"Cat.gif", kSvga}},
       {"CAT.GIF"},
       "nn",
       ReportLineText("CAT.GIF", "EGA"),
       ""},
      {"a relative Linux path",
       {{"games/A.GIF", kEga}},
       {"games/*.GIF"},
       "n",
       "",
       "pruvo: 'games/*.GIF' is a Linux path; PRUVO takes DOS paths: pruvo 'D:\\GAMES\\*.GIF'\n"},
      {"an escape sequence in an ignored word",
       {{"A.GIF", kEga}},
       {"A.GIF", "x\x1b[31my"},
       "n",
       ReportLineText("A.GIF", "EGA"),
       // ESC shown as its code page 437 glyph, U+2190.
       "pruvo: 1 more word was ignored (x\xe2\x86\x90[31my): only the first word is the spec. Did the shell "
       "expand a wildcard? Quote it: pruvo '*.GIF'\n"},
      {"a Linux path through a name that needs an alias",
       {{"my-pictures/A.GIF", kEga}},
       {"./my-pictures/../my-pictures/*.gif"},
       "n",
       "",
       "pruvo: './my-pictures/../my-pictures/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo "
       "'D:\\MY-PIC~1\\*.GIF'\n"},
      {"a Linux path in the destination",
       {{"A.GIF", kEga}, {"svga/keep", ""}},
       {"*.GIF", "/S:svga/"},
       "nn",
       ReportLineText("A.GIF", "EGA"),
       "pruvo: 'svga/' is a Linux path; PRUVO takes DOS paths: pruvo '*.GIF' '/S:D:\\SVGA\\'\n"},
      {"a destination without its backslash",
       {{"CAR.GIF", kEga}},
       {"*.GIF", "/E:EGA"},
       "nn",
       ReportLineText("CAR.GIF", "EGA"),
       ega},
      {"a key followed by a blank",
       {{"CAR.GIF", kEga}},
       {"*.GIF", "/E:", "D:\\EGA\\"},
       "nn",
       ReportLineText("CAR.GIF", "EGA"),
       "pruvo: /E: is followed by a blank or ends the line, so no EGA file is moved: write the directory "
       "right after it: pruvo '*.GIF' '/E:D:\\EGA\\'\n"},
      {"an option in the place of the spec",
       {{"CAR.GIF", kEga}},
       {"/E:D:\\EGA\\", "*.GIF"},
       "n",
       "",
       "pruvo: the first word '/E:D:\\EGA\\' is an option, but the first word is always the spec, so nothing "
       "is found: put the spec first: pruvo '*.GIF' '/E:D:\\EGA\\'\n"},
      {"a drive that is not mapped",
       {{"CAR.GIF", kEga}},
       {"F:\\*.GIF"},
       "n",
       "",
       "pruvo: nothing was found for 'F:\\*.GIF': drive F: is not mapped; map it in PRUVO_DRIVES, for "
       "example PRUVO_DRIVES='F=/path/to/pictures'\n"},
      {"a directory that does not exist",
       {{"PICS/CAR.GIF", kEga}},
       {"D:\\PICS\\NOPE\\DEEPER\\*.GIF"},
       "n",
       "",
       "pruvo: nothing was found for 'D:\\PICS\\NOPE\\DEEPER\\*.GIF': the directory D:\\PICS\\NOPE does not "
       "exist\n"},
      {"input ended before the search",
       {{"A.GIF", kEga}, {"B.GIF", kEga}},
       {"*.GIF"},
       "",
       "",
       "pruvo: standard input ended after 0 files, so the scan stopped; input that is not a terminal is "
       "read as keystrokes, one byte per file: run it from a terminal, or give it yes |\n"},
      {"input ended half way",
       {{"A.GIF", kEga}, {"B.GIF", kEga}},
       {"*.GIF"},
       "n",
       ReportLineText("A.GIF", "EGA"),
       "pruvo: standard input ended after 1 file, so the scan stopped; input that is not a terminal is "
       "read as keystrokes, one byte per file: run it from a terminal, or give it yes |\n"},
      {"input that ends with the search",
       {{"A.GIF", kEga}},
       {"*.GIF"},
       "n",
       ReportLineText("A.GIF", "EGA"),
       ""},
      {"a clean run",
       {{"A.GIF", kEga}, {"B.GIF", kSvga}, {"EGA/keep", ""}},
       {"D:\\*.GIF", "/E:D:\\EGA\\", "/U"},
       "nnn",
       ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "SVGA"),
       ""},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new directory for each case, as some runs rename or move their pictures: CAR.GIF becomes
    // EGACAR.GIF under /E:EGA, and later cases need CAR.GIF again.
    TempDir dir;
    MakeEntries(dir, c.files);
    const BinaryRun run = RunIn(dir, c.arguments, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, BannerText() + c.output);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// Both the spec and the /V: destination are Linux paths here. Each gets its own hint, and both
// hints show the same command with every path put right, so either can be copied alone.
TEST(FrontDoor, AnAbsoluteLinuxPathGetsTheLetterOfTheDriveThatHoldsIt) {
  TempDir dir;
  dir.MakeDir("games/long-name.d");
  dir.WriteFile("games/long-name.d/A.GIF", kEga);
  // The mapped folder's own path turns into D:, and long-name.d into its alias LONG-N~1.D. The
  // destination is given without a final slash, yet the suggested one ends in a backslash, without
  // which it would be a prefix for names.
  const BinaryRun run =
      RunIn(dir, {dir.path() + "/games/long-name.d/*.gif", "/V:" + dir.path() + "/games"}, "n");
  EXPECT_EQ(run.output, BannerText());
  EXPECT_EQ(run.errors, "pruvo: '" + dir.path() +
                            "/games/long-name.d/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo "
                            "'D:\\GAMES\\LONG-N~1.D\\*.GIF' '/V:D:\\GAMES\\'\n"
                            "pruvo: '" +
                            dir.path() +
                            "/games' is a Linux path; PRUVO takes DOS paths: pruvo "
                            "'D:\\GAMES\\LONG-N~1.D\\*.GIF' '/V:D:\\GAMES\\'\n");
}

// Standard output repeats the error for each picture, while standard error explains it once, for
// CAR.GIF, and closes with the total. CGA.GIF is therefore not named there.
TEST(FrontDoor, EveryErrorLineGetsItsMeaningTheStepAndTheFileOnceWithACount) {
  TempDir dir;
  dir.WriteFile("CAR.GIF", kEga);
  dir.WriteFile("CGA.GIF", kEga);
  const BinaryRun run = RunIn(dir, {"D:\\*.GIF", "/E:D:\\NOSUCH\\"}, "nnn");
  const std::vector<std::string> lines = OutputLines(run.output);
  // One line, then an error and a report line for each of two pictures: 1 + 2 * 2 = 5. The test
  // must stop on another count, as the indexes up to 4 below would run past the end.
  ASSERT_EQ(lines.size(), 5u) << run.output;
  EXPECT_EQ(ErrorLineNumber(lines[1]), 76);
  EXPECT_EQ(lines[2], "CAR.GIF      EGA");
  EXPECT_EQ(ErrorLineNumber(lines[3]), 76);
  EXPECT_EQ(lines[4], "CGA.GIF      EGA");
  EXPECT_EQ(run.errors, "pruvo: error 76 (path not found) moving D:\\CAR.GIF (" + dir.path() +
                            "/CAR.GIF) to D:\\NOSUCH\\CAR.GIF: the directory D:\\NOSUCH\\ (" + dir.path() +
                            "/NOSUCH) does not exist; make it first: mkdir -p '" + dir.path() +
                            "/NOSUCH'\n"
                            "pruvo: error 76 (path not found) moving: 2 times in all\n");
}

TEST(FrontDoor, AWriteBackRefusedNamesTheFileAndItsHostPath) {
  // A file without a write bit is read-only as DOS sees it, for root too.
  TempDir dir;
  // The name is in lower case on the disk, so the hint has to show two spellings: D:\RO.GIF as DOS
  // sees it and ro.gif in the host path.
  dir.WriteFile("ro.gif", kEga);
  // If the mode were not set, the write-back would go through and the checks below would fail for
  // the wrong reason.
  ASSERT_EQ(chmod(dir.At("ro.gif").c_str(), 0444), 0);
  const BinaryRun run = RunIn(dir, {"D:\\RO.GIF", "/U"}, "n");
  // Exactly one error is expected: the picture can still be read, and only writing it back is
  // refused.
  EXPECT_EQ(ErrorNumbers(run.output), std::vector<int>{75});
  // A single error gets no closing total, unlike the two failed moves in the test above.
  EXPECT_EQ(run.errors,
            "pruvo: error 75 (access refused) writing back D:\\RO.GIF (" + dir.path() + "/ro.gif)\n");
}

}  // namespace
