// Hints that tell the truth, and commands in them that work when pasted.
// Each case runs the program on a small collection, compares standard
// output byte for byte (the date of an error line masked) and standard
// error whole, then pastes the command the hint offers into a shell, where
// `pruvo` is the built program, and shows that it does what the hint says.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"

namespace {

// The low three bits of the last argument, n, stand for 2^(n+1) colours: 0x03 gives 2^4 = 16, and
// 0xF7, whose low bits are 7, gives 2^8 = 256. The tests rely on the program reporting the first
// picture as EGA and the second as SVGA.
const std::string kEga = GifFile("GIF87a", 320, 200, 0x03);   // 16 colours, height 200
const std::string kSvga = GifFile("GIF89a", 640, 480, 0xF7);  // 256 colours, height 480

// What one script left on its two streams. They are kept apart because the report lines belong on
// standard output and the hints on standard error, and a test must see that neither strays into
// the other.
struct ShellRun {
  std::string output;  // the date of every error line masked as DATE
  // Taken as it came, with nothing masked, so the paths and names in an expected hint must match
  // exactly.
  std::string errors;
};

// Runs `script` in a shell in `dir`, with PRUVO='$M', drive D: mapped to
// `dir` unless `environment` maps it, `pruvo` standing for the built
// program, and `input` as standard input.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Replaces the $M template that InShell sets. With it a report line shows the first six bytes of
// the file, such as GIF87a, in place of the mode, which is how a test brings raw header bytes into
// the output.
const Environment kVersionTemplate = {{"PRUVO", "$V"}};

// Wraps the script in a shell function, runs it through the real /bin/sh, and masks the dates. The
// script must exit with 0, even where a move is refused, since the program reports that in its
// text and not in its exit code. The default input is a run of one repeated key, enough for 100
// files, because input that is not a terminal is read as one byte per file.
ShellRun InShell(const TempDir& dir, const std::string& script,
                 const std::string& input = std::string(100, 'n'), const Environment& environment = {}) {
  BinaryOptions options;
  // After `sh -c script`, the word "sh" becomes $0, so the program's path that follows the
  // launcher arrives as $1. It is saved in p and shifted away before the script starts. The quoted
  // "$@" hands each argument on whole, so a spec such as 'thumbs up.gif' stays one word.
  options.launcher = {"/bin/sh", "-c", "p=$1; shift; pruvo() { \"$p\" \"$@\"; }; " + script, "sh"};
  options.input = input;
  options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + dir.path()}};
  // The caller's entries go after the defaults, so that a PRUVO or PRUVO_DRIVES of its own takes
  // the place of the one above. Put in front, they would lose to the defaults.
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  options.workingDirectory = dir.path();
  const BinaryRun run = RunPruvoBinary(options);
  EXPECT_EQ(run.exitCode, 0) << script;
  // The word Error is part of the pattern, so a date is masked only where an error line begins
  // with it; a date anywhere else would stay and show up as a difference.
  static const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} Error");
  return ShellRun{std::regex_replace(run.output, date, "DATE Error"), run.errors};
}

// The command that the hint line `errors` (one line) ends in: from
// `start` on, without the line end.
std::string Offered(const std::string& errors, const std::string& start) {
  // The last match is taken because a hint may quote other commands earlier. Of "from yes: yes |
  // pruvo '*.GIF'", the start "yes | " gives the whole pipeline, while "pruvo " would give only
  // its second half.
  const std::size_t at = errors.rfind(start);
  if (at == std::string::npos) return std::string();
  // Without a line end, find gives npos, and the huge length that results is cut by substr to the
  // rest of the text.
  return errors.substr(at, errors.find('\n', at) - at);
}

// Runs the same command before and after the offered mkdir. The first run must leave CAR.GIF in
// place for the second to have something to move; the second then differs only in that its error
// line is gone.
TEST(HintCommands, AMissingDestinationIsNamedWithItsHostPathAndMkdirMakesIt) {
  TempDir dir;
  dir.WriteFile("CAR.GIF", kEga);
  const std::string command = "pruvo 'D:\\*.GIF' '/E:D:\\EGA\\'";
  const ShellRun run = InShell(dir, command);
  // The report line follows the error line even though the move failed: EGA there is the picture's
  // mode, not the place where the file went.
  EXPECT_EQ(run.output, BannerText() + "DATE Error 76 \r\n" + ReportLineText("CAR.GIF", "EGA"));
  EXPECT_EQ(run.errors, "pruvo: error 76 (path not found) moving D:\\CAR.GIF (" + dir.path() +
                            "/CAR.GIF) to D:\\EGA\\CAR.GIF: the directory D:\\EGA\\ (" + dir.path() +
                            "/EGA) does not exist; make it first: mkdir -p '" + dir.path() + "/EGA'\n");
  // The hint gives the host path, not the DOS one, so the shell can make the directory without
  // knowing how drive D: is mapped.
  const std::string mkdir = Offered(run.errors, "mkdir -p ");
  EXPECT_EQ(InShell(dir, mkdir).errors, "");
  const ShellRun again = InShell(dir, command);
  EXPECT_EQ(again.output, BannerText() + ReportLineText("CAR.GIF", "EGA"));
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(dir.List("EGA"), std::vector<std::string>{"CAR.GIF"});
}

// Linux can hold both names in one directory, but upper-cased they are the same DOS name, so the
// second is shown under the alias MIXED~1.GIF. Once MIXED.gif has moved, mixed.GIF would land
// beside its own case twin and is refused. The hint must name the host file actually in the way,
// with its own spelling.
TEST(HintCommands, AMoveThatMeetsACaseTwinNamesTheFileInTheWay) {
  TempDir dir;
  dir.MakeDir("SVGA");
  dir.WriteFile("MIXED.gif", kSvga);
  // The extra byte makes the twins differ in content, so the reads below can tell which file is
  // where.
  dir.WriteFile("mixed.GIF", kSvga + "x");
  const ShellRun run = InShell(dir, "pruvo 'D:\\*.GIF' '/S:D:\\SVGA\\'");
  EXPECT_EQ(run.output, BannerText() + ReportLineText("MIXED.GIF", "SVGA") +
                            "Unable to move D:\\MIXED~1.GIF\r\n" + ReportLineText("MIXED~1.GIF", "SVGA"));
  EXPECT_EQ(run.errors, "pruvo: 'Unable to move' D:\\MIXED~1.GIF (" + dir.path() +
                            "/mixed.GIF) into D:\\SVGA\\: " + dir.path() +
                            "/SVGA/MIXED.gif is there already, so both stay as they are\n");
  // The one named is the one there: the file that moved first.
  EXPECT_EQ(dir.ReadFile("SVGA/MIXED.gif"), kSvga);
  EXPECT_EQ(dir.ReadFile("mixed.GIF"), kSvga + "x");
}

// Standard output has the same 'Unable to move' as for a case twin; only standard error tells the
// two apart. Here the file in the way is the file itself, so the hint must not speak of another
// one.
TEST(HintCommands, AModeDirectorySortedIntoItselfIsTheSameFileAlreadyThere) {
  TempDir dir;
  dir.MakeDir("SVGA");
  dir.WriteFile("SVGA/car.gif", kSvga);
  const ShellRun run = InShell(dir, "pruvo 'D:\\SVGA\\*.GIF' '/S:D:\\SVGA\\'");
  EXPECT_EQ(run.output,
            BannerText() + "Unable to move D:\\SVGA\\CAR.GIF\r\n" + ReportLineText("CAR.GIF", "SVGA"));
  EXPECT_EQ(run.errors,
            "pruvo: 'Unable to move' D:\\SVGA\\CAR.GIF (" + dir.path() +
                "/SVGA/car.gif): it is in D:\\SVGA\\ already, the same file, so it stays as it is\n");
  EXPECT_EQ(dir.ReadFile("SVGA/car.gif"), kSvga);
}

// A rename cannot cross from one file system to another, though both lie under drive D: here. DOS
// error 74 alone would puzzle a user who sees a single drive letter, so the hint names the two
// host directories.
TEST(HintCommands, AMoveOntoAnotherFileSystemUnderTheSameLetterSaysSo) {
  TempDir dir;
  dir.MakeDir("MNT");
  // Mounting needs privileges that a test run may lack, so a failure skips the test rather than
  // failing it.
  if (mount("tmpfs", dir.At("MNT").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  dir.WriteFile("CAR.GIF", kSvga);
  const ShellRun run = InShell(dir, "pruvo '*.GIF' '/S:MNT\\'");
  // Unmounted before the checks, as they need only the captured text and the source file. The lazy
  // detach takes the mount out of the tree even if something still has it in use.
  umount2(dir.At("MNT").c_str(), MNT_DETACH);
  EXPECT_EQ(run.output, BannerText() + "DATE Error 74 \r\n" + ReportLineText("CAR.GIF", "SVGA"));
  EXPECT_EQ(run.errors, "pruvo: error 74 (target on another drive) moving CAR.GIF (" + dir.path() +
                            "/CAR.GIF) to MNT\\CAR.GIF: the same drive letter, but another file system (" +
                            dir.path() + " and " + dir.path() + "/MNT), and a move never copies a file\n");
  // The refused move leaves the source where it was, which bears out the hint's claim that a move
  // never copies.
  EXPECT_TRUE(dir.Exists("CAR.GIF"));
}

// Each case: the files, the command typed, the exact standard output and
// standard error, then the command the hint offers (from the last `offered`
// on) and the standard output it gives, with nothing on standard error.
struct PasteCase {
  const char* title;
  // Pairs of path and contents. An entry such as SVGA/keep is there so that the destination
  // directory exists when the pasted command moves a file into it.
  std::vector<std::pair<std::string, std::string>> files;
  std::string typed;
  std::string output;  // after the banner
  std::string errors;  // DIR stands for the directory's path
  // Passed to Offered as the start of the command, so its last occurrence in the errors must be
  // where that command begins. The start PRUVO_DRIVES= is special: the test adds a program call to
  // it.
  std::string offered;
  std::string pastedOutput;  // after the banner
  // Empty where the pasted command only finds files and moves none; the check for it is then left
  // out.
  std::string movedTo = "";  // a file the pasted command moves, where it is then
};

// The search begins again at the front after each replacement and ends when no DIR is left, so the
// path must not contain DIR itself.
std::string WithDirectory(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, path);
  return text;
}

// Each case goes the way a user would: type a command, get the hint, paste what it offers. The
// typed command must therefore leave the files where the pasted one expects them, and the pasted
// one must run without a hint of its own, or the user would be sent from one hint to the next.
TEST(HintCommands, EachOfferedCommandFindsWhatTheHintSays) {
  const std::string blanked = "nothing was found for ";
  const std::vector<PasteCase> cases = {
      {"a quoted name with a blank",
       {{"thumbs up.gif", kEga}},
       "pruvo 'thumbs up.gif'",
       "",
       "pruvo: 'thumbs up.gif' holds a blank, and a blank ends the spec: DOS names hold no blank; the file "
       "thumbs up.gif is shown as THUMBS~1.GIF: pruvo 'THUMBS~1.GIF'\n",
       "pruvo ",
       ReportLineText("THUMBS~1.GIF", "EGA")},
      {"case twins named by the shell",
       {{"CAT.GIF", kEga}, {"Cat.gif", kSvga}},
       "pruvo Cat.gif CAT.GIF",
       ReportLineText("CAT.GIF", "EGA"),
       "pruvo: 1 more word was ignored (CAT.GIF): only the first word is the spec. Did the shell expand a "
       "wildcard? Quote it: pruvo '*.GIF'\n"
       "pruvo: 'Cat.gif' is upper-cased to CAT.GIF, which names its case twin; Cat.gif itself is shown as "
       "CAT~1.GIF: pruvo 'CAT~1.GIF'\n",
       "pruvo 'CAT",
       ReportLineText("CAT~1.GIF", "SVGA")},
      {"a Linux path through a directory with a blank",
       {{"Family Trip/a.gif", kEga}},
       "pruvo 'DIR/Family Trip/*.gif'",
       "",
       "pruvo: 'DIR/Family Trip/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'D:\\FAMILY~1\\*.GIF'\n",
       "pruvo ",
       ReportLineText("A.GIF", "EGA")},
      {"a Linux path to a directory",
       {{"found/b.gif", kEga}},
       "pruvo 'DIR/found/'",
       "",
       "pruvo: 'DIR/found/' is a Linux path; PRUVO takes DOS paths; it names a directory, whose files a "
       "wildcard finds: pruvo 'D:\\FOUND\\*.GIF'\n",
       "pruvo ",
       ReportLineText("B.GIF", "EGA")},
      {"a Linux path in one argument that holds the whole command",
       {{"found/b.gif", kSvga}, {"SVGA/keep", ""}},
       "pruvo 'DIR/found/*.gif /S:D:\\SVGA\\'",
       "",
       "pruvo: 'DIR/found/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'D:\\FOUND\\*.GIF "
       "/S:D:\\SVGA\\'\n",
       "pruvo ",
       ReportLineText("B.GIF", "SVGA"),
       "SVGA/b.gif"},
      {"a DOS spec ending in a backslash",
       {{"found/b.gif", kEga}},
       "pruvo 'D:\\FOUND\\'",
       "",
       "pruvo: nothing was found for 'D:\\FOUND\\': a spec that ends in a backslash finds nothing; to find "
       "the "
       "files in it: pruvo 'D:\\FOUND\\*.GIF'\n",
       "pruvo ",
       ReportLineText("B.GIF", "EGA")},
      {"a DOS spec naming a directory",
       {{"found/b.gif", kEga}},
       "pruvo 'D:\\FOUND'",
       "",
       "pruvo: nothing was found for 'D:\\FOUND': it is a directory, and a search finds files only; to find "
       "the files in it: pruvo 'D:\\FOUND\\*.GIF'\n",
       "pruvo ",
       ReportLineText("B.GIF", "EGA")},
      {"a ~ in quotes",
       {{"pictures/c.gif", kEga}},
       "HOME='DIR' pruvo '~/pictures/*.gif'",
       "",
       "pruvo: the shell does not expand ~ inside quotes: '~/pictures/*.gif' is taken as it stands, not as "
       "'DIR/pictures/*.gif'; PRUVO takes DOS paths: pruvo 'D:\\PICTURES\\*.GIF'\n",
       "pruvo ",
       ReportLineText("C.GIF", "EGA")},
      {"a ~ in PRUVO_DRIVES",
       {{"pictures/c.gif", kEga}},
       "HOME='DIR' PRUVO_DRIVES='D=~/pictures' pruvo 'D:\\*.GIF'",
       "",
       "pruvo: " + blanked +
           "'D:\\*.GIF': PRUVO_DRIVES maps drive D: to '~/pictures', and the shell expands ~ neither inside "
           "quotes nor after D=: write the whole path, as in PRUVO_DRIVES='D=DIR/pictures'\n",
       "PRUVO_DRIVES=",
       ReportLineText("C.GIF", "EGA")},
      {"a destination split from its key",
       {{"CAR.GIF", kSvga}, {"SVGA/keep", ""}},
       "pruvo '*.GIF' '/S:' 'SVGA\\'",
       ReportLineText("CAR.GIF", "SVGA"),
       "pruvo: /S: is followed by a blank or ends the line, so no SVGA file is moved: write the directory "
       "right after it: pruvo '*.GIF' '/S:SVGA\\'\n",
       "pruvo ",
       ReportLineText("CAR.GIF", "SVGA"),
       "SVGA/CAR.GIF"},
      {"an option in the place of the spec",
       {{"CAR.GIF", kSvga}, {"SVGA/keep", ""}},
       "pruvo '/S:SVGA\\' '*.GIF'",
       "",
       "pruvo: the first word '/S:SVGA\\' is an option, but the first word is always the spec, so nothing is "
       "found: put the spec first: pruvo '*.GIF' '/S:SVGA\\'\n",
       "pruvo ",
       ReportLineText("CAR.GIF", "SVGA"),
       "SVGA/CAR.GIF"},
      {"a destination without its backslash",
       {{"CAR.GIF", kSvga}, {"SVGA/keep", ""}},
       "pruvo '*.GIF' '/S:SVGA' </dev/null",
       "",
       "pruvo: the destination '/S:SVGA' does not end in a backslash, so its text is put in front of each "
       "name "
       "and files are renamed ('/S:SVGA' makes CAR.GIF into SVGACAR.GIF, and a name that would no longer fit "
       "8.3 keeps all of it: PARROT.GIF into SVGAPARROT.GIF, shown under an alias): to move them into a "
       "directory, end "
       "it with one: pruvo '*.GIF' '/S:SVGA\\'\n"
       "pruvo: standard input ended after 0 files, so the scan stopped; input that is not a terminal is read "
       "as keystrokes, one byte per file: run it from a terminal, or give it yes |\n",
       "pruvo '*",
       ReportLineText("CAR.GIF", "SVGA"),
       "SVGA/CAR.GIF"},
      {"a Linux path with a quote in it",
       {{"it's/c.gif", kEga}},
       "pruvo \"DIR/it's/*.gif\"",
       "",
       "pruvo: 'DIR/it'\\''s/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'D:\\IT'\\''S\\*.GIF'\n",
       "pruvo ",
       ReportLineText("C.GIF", "EGA")},
      {"standard input a file that a loop reads",
       {{"A.GIF", kEga}, {"B.GIF", kEga}, {"list", "one\ntwo\nthree\n"}},
       "pruvo '*.GIF' <list",
       ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "EGA"),
       "pruvo: standard input is a file that gives more than one key, and 3 bytes of it were read as "
       "keystrokes, one per file; give the "
       "program its keys from a terminal, pruvo '*.GIF' </dev/tty, or from yes: yes | pruvo '*.GIF'\n",
       "yes | ",
       ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "EGA")},
      {"standard input a pipe of a list",
       {{"A.GIF", kEga}, {"B.GIF", kEga}, {"list", "one\ntwo\nthree\n"}},
       "cat list | pruvo '*.GIF'",
       ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "EGA"),
       "pruvo: standard input is a pipe that gives more than one key, and 3 bytes of it were read as "
       "keystrokes, one per file; give the "
       "program its keys from a terminal, pruvo '*.GIF' </dev/tty, or from yes: yes | pruvo '*.GIF'\n",
       "yes | ",
       ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "EGA")},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new directory for each case, since the cases reuse names such as CAR.GIF and found/b.gif,
    // and a leftover file would change the listing or the aliases.
    TempDir dir;
    MakeEntries(dir, c.files);
    const ShellRun run = InShell(dir, WithDirectory(c.typed, dir.path()));
    EXPECT_EQ(run.output, BannerText() + c.output);
    EXPECT_EQ(run.errors, WithDirectory(c.errors, dir.path()));
    std::string offered = Offered(run.errors, c.offered);
    // This hint offers only an assignment, which by itself would set a shell variable and run
    // nothing. Put in front of a program call it becomes that call's environment:
    // PRUVO_DRIVES='D=DIR/pictures' pruvo 'D:\*.GIF'.
    if (c.offered == "PRUVO_DRIVES=") offered += " pruvo 'D:\\*.GIF'";
    SCOPED_TRACE(offered);
    // Ends the whole test, not just this case: with no command found there is nothing to paste.
    ASSERT_FALSE(offered.empty());
    // One key repeated counts as input meant as keys, so it raises no hint about standard input.
    // Commands that begin with yes | do not read it.
    const ShellRun pasted = InShell(dir, offered, std::string(100, 'y'));
    EXPECT_EQ(pasted.output, BannerText() + c.pastedOutput);
    EXPECT_EQ(pasted.errors, "");
    // The report line reads the same whether or not a file was moved, so a move has to be checked
    // on the disk.
    if (!c.movedTo.empty()) {
      EXPECT_TRUE(dir.Exists(c.movedTo)) << c.movedTo;
    }
  }
}

// Runs `script` as InShell does, with a pty as the controlling terminal and
// standard error, and standard output on a pipe: gives what reached each.
ShellRun OnTerminal(const TempDir& dir, const std::string& script) {
  // If the pipe or the fork fails, this comes back with both texts empty, and the caller's
  // comparison with the expected report lines fails.
  ShellRun run;
  int outputPipe[2] = {-1, -1};
  if (pipe(outputPipe) != 0) return run;
  winsize size{25, 80, 0, 0};
  int master = -1;
  // forkpty starts the child in a session of its own with the pty as controlling terminal, which
  // is what lets `</dev/tty` in the script open it. It also puts the child's standard input,
  // output and error on the pty.
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    // Only standard output is moved to the pipe. Left on the pty it would mix with standard error,
    // and the two could not be compared apart.
    dup2(outputPipe[1], STDOUT_FILENO);
    close(outputPipe[0]);
    close(outputPipe[1]);
    BinaryOptions options;
    options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + dir.path()}};
    options.workingDirectory = dir.path();
    PrepareBinaryChild(options);
    const std::string line = "p=$1; shift; pruvo() { \"$p\" \"$@\"; }; " + script;
    // As in InShell, "sh" fills $0 and the program's path becomes $1. The list of a variadic call
    // must end in a null pointer of pointer type, hence the cast.
    execl("/bin/sh", "sh", "-c", line.c_str(), "sh", PRUVO_BINARY, static_cast<char*>(nullptr));
    // Reached only if the exec fails. _exit ends the child without running the test program's own
    // exit handlers, and the status 127 fails the check in the parent.
    _exit(127);
  }
  // The parent's copy of the write end must go first, or reading the pipe would never come to its
  // end.
  close(outputPipe[1]);
  // Both streams are read before the wait: a child blocked on a full pipe or terminal would never
  // exit, and waitpid would hang.
  DrainTerminalAndPipe(master, outputPipe[0], run.errors, run.output);
  int status = 0;
  waitpid(child, &status, 0);
  // Closed only after the child has ended, because closing the master hangs up the terminal and
  // could end a running child with SIGHUP.
  close(master);
  close(outputPipe[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
  return run;
}

// The input file hint offers two commands; the table above pastes the one with yes, and this test
// the one with </dev/tty, which needs a controlling terminal and so goes through OnTerminal.
TEST(HintCommands, TheTerminalFormOfTheInputFileHintTakesItsKeysFromTheTerminal) {
  TempDir dir;
  dir.WriteFile("A.GIF", kEga);
  dir.WriteFile("B.GIF", kEga);
  dir.WriteFile("list", "one\ntwo\n");
  dir.WriteFile("keys", "y\ny\ny\n");
  // A file of one key repeated is input meant as keys.
  EXPECT_EQ(InShell(dir, "pruvo '*.GIF' <keys").errors, "");
  const std::string errors = InShell(dir, "pruvo '*.GIF' <list").errors;
  // This command stands in the middle of the line, so Offered cannot cut it out. The 10 is the
  // length of "terminal, ", and the command runs up to ", or from yes". The assertion below checks
  // the cut before anything is run.
  const std::size_t from = errors.find("terminal, ") + 10;
  const std::string offered = errors.substr(from, errors.find(", or from yes") - from);
  ASSERT_EQ(offered, "pruvo '*.GIF' </dev/tty") << errors;
  const ShellRun pasted = OnTerminal(dir, offered);
  EXPECT_EQ(pasted.output, BannerText() + ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "EGA"));
  EXPECT_EQ(pasted.errors, "");
}

// The input is empty because the pipeline supplies the keys. Its exit status is that of pruvo, the
// last command, so it does not matter that yes is ended by the closed pipe.
TEST(HintCommands, ACleanRunFromYesWritesNothingToStandardError) {
  TempDir dir;
  dir.MakeDir("EGA");
  dir.MakeDir("SVGA");
  dir.WriteFile("A.GIF", kEga);
  dir.WriteFile("b.gif", kSvga);
  const ShellRun run = InShell(dir, "yes | pruvo '*.GIF' '/E:EGA\\' '/S:SVGA\\' /U", "");
  EXPECT_EQ(run.output, BannerText() + ReportLineText("A.GIF", "EGA") + ReportLineText("B.GIF", "SVGA"));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(dir.List("EGA"), std::vector<std::string>{"A.GIF"});
  // Reported as B.GIF, but moved under its host name: the move keeps the spelling in lower case.
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{"b.gif"});
}

TEST(HintCommands, ReportLinesWithControlBytesAreCountedWhenOutputIsRedirected) {
  TempDir dir;
  dir.WriteFile("SHORT.GIF", "GIF");  // the rest of the header reads as zero bytes
  dir.WriteFile("WHOLE.GIF", kEga);
  const ShellRun run = InShell(dir, "yes | pruvo '*.GIF'", "", kVersionTemplate);
  // The length 6 is given because a string made from the literal alone would stop at the first
  // NUL.
  EXPECT_EQ(run.output, BannerText() + ReportLineText("SHORT.GIF", std::string("GIF\0\0\0", 6)) +
                            ReportLineText("WHOLE.GIF", "GIF87a"));
  EXPECT_EQ(run.errors,
            "pruvo: 1 report line holds control bytes (NUL, CR, LF, ESC ...) from the files' headers, as the "
            "transcript has them: grep -a reads such output as text, cat -v shows the bytes\n");
  // What the hint says of grep and cat: without -a grep takes the
  // transcript for binary and shows no line.
  const ShellRun plain = InShell(dir, "yes | pruvo '*.GIF' 2>/dev/null | grep SHORT", "", kVersionTemplate);
  // The hint goes to /dev/null, so that only the transcript reaches grep. cat -v writes each NUL
  // as ^@ and the carriage return that ends the report line as ^M.
  const ShellRun text =
      InShell(dir, "yes | pruvo '*.GIF' 2>/dev/null | grep -a SHORT | cat -v", "", kVersionTemplate);
  EXPECT_EQ(text.output, "SHORT.GIF    GIF^@^@^@^M\n");
  // Only the absence of the name is checked, since grep may print a message of its own about a
  // binary match.
  EXPECT_EQ(plain.output.find("SHORT.GIF"), std::string::npos) << plain.output;
}

// Uses the PRUVO template to put one chosen byte at a chosen place in a report line, and expects
// the hint exactly when that byte is a control byte. The CR and LF that end the line must not
// count, or the rows with ordinary bytes would raise the hint too.
TEST(HintCommands, EveryControlByteOfALineIsSeenWhereverItStands) {
  TempDir dir;
  dir.WriteFile("A.GIF", kEga);
  const std::string hint =
      "pruvo: 1 report line holds control bytes (NUL, CR, LF, ESC ...) from the files' headers, as the "
      "transcript has them: grep -a reads such output as text, cat -v shows the bytes\n";
  // Lines of 13 + 2, 3, 19 and 60 bytes: shorter than the 16 bytes the look
  // takes at a time, one such step, two, and more with a last step that
  // overlaps the one before it. The byte stands at the template's start,
  // within it, and at the line's very end.
  struct Row {
    char byte;
    bool control;
  };
  // The values on both sides of each limit: 0x1F is the last control byte before the blank 0x20,
  // and 0x7F stands between 0x7E and 0x80, which do not count. 0x80 would also catch a signed
  // comparison, where it is negative and so below 0x20. NUL is left out because an environment
  // value cannot hold it.
  const Row rows[] = {{'\x01', true},  {'\x1F', true},  {'\x7F', true},
                      {'\x20', false}, {'\x7E', false}, {'\x80', false}};
  for (const std::size_t templateSize : {2, 3, 19, 60}) {
    // The name field before the template takes 13 bytes. With 60 bytes the line has 73: four steps
    // of 16 cover 64, and the last, overlapping step covers bytes 57 to 72, so the byte at 59 of
    // the template, number 72 of the line, is seen only there. For size 2 the middle and the end
    // are the same place.
    for (const std::size_t at : {std::size_t{0}, templateSize / 2, templateSize - 1}) {
      for (const Row& row : rows) {
        // The cast through unsigned char shows 0x80 as 128 in a failure message, also where char
        // is signed.
        SCOPED_TRACE(testing::Message() << "byte " << int(static_cast<unsigned char>(row.byte)) << " at "
                                        << at << " of " << templateSize);
        std::string text(templateSize, 'a');
        text[at] = row.byte;
        const ShellRun run = InShell(dir, "yes | pruvo '*.GIF'", "", {{"PRUVO", text}});
        // The byte must reach the output unchanged whether or not it is counted: the hint reports
        // control bytes and does not filter them.
        EXPECT_EQ(run.output, BannerText() + ReportLineText("A.GIF", text));
        EXPECT_EQ(run.errors, row.control ? hint : "");
      }
    }
  }
}

}  // namespace
