// The hints about the command line, made in-process from the tail as the
// start-up reads it: which words the program ignores, how a typed spelling
// is quoted, and which destinations rename or move nothing.
#include <gtest/gtest.h>

#include "platform/console/hints.h"
#include "tests/support/in_process.h"

namespace {

struct Case {
  std::vector<std::string> arguments;
  std::string hints;
};

TEST(CommandHints, EachWordTheProgramDoesNotReadIsNamedAndEveryOtherIsNot) {
  const std::vector<Case> cases = {
      // /UPDATE sets the stamp flag, so it is read; only the first /E: counts.
      {{"*.GIF", "/UPDATE", "/E:C:\\A\\", "/E:C:\\B\\"},
       "pruvo: 1 more word was ignored (/E:C:\\B\\): only the first word is the spec. Did the shell expand "
       "a wildcard? Quote it: pruvo '*.GIF'\n"},
      // Empty arguments give empty words, which are no words at all.
      {{"*.GIF", "", "x"},
       "pruvo: 1 more word was ignored (x): only the first word is the spec. Did the shell expand a "
       "wildcard? Quote it: pruvo '*.GIF'\n"},
      {{"A", "B", "C", "D", "E", "F", "G"},
       "pruvo: 6 more words were ignored (B C D E F ...): only the first word is the spec. Did the shell "
       "expand a wildcard? Quote it: pruvo '*.GIF'\n"},
      // Quoted as typed; the renamed name as the program makes it.
      {{"*.GIF", "/e:ega"},
       "pruvo: the destination '/e:ega' does not end in a backslash, so its text is put in front of each "
       "name and files are renamed ('/e:ega' makes CAR.GIF into EGACAR.GIF, and a name that would no "
       "longer fit 8.3 keeps all of it: PARROT.GIF into EGAPARROT.GIF, shown under an alias): to move them "
       "into a directory, end it with one: '/e:ega\\'\n"},
      // A drive's current directory is a directory: nothing is renamed.
      {{"*.GIF", "/S:D:", "/M:C:\\MCGA\\"}, ""},
      // A DOS path written with forward slashes only has them turned.
      {{"c:/pics/*.gif"},
       "pruvo: 'c:/pics/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'C:\\PICS\\*.GIF'\n"},
      {{"*.GIF", "/v:c:/vga"}, "pruvo: 'c:/vga' is a Linux path; PRUVO takes DOS paths: '/V:C:\\VGA\\'\n"},
      {{"*.GIF", "/E:C:\\EGA\\", "/U"}, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += "[" + argument + "]";
    SCOPED_TRACE(line);
    HintsCapture();
    RunInProcess(c.arguments, "");
    EXPECT_EQ(HintsCaptured(), c.hints);
    HintsStop();
  }
}

}  // namespace
