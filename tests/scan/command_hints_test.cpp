// The hints about the command line, made in-process from the tail as the
// start-up reads it: which words the program ignores, how a typed spelling
// is quoted, and which destinations rename or move nothing.
#include <gtest/gtest.h>

#include "platform/console/hints.h"
#include "platform/console/hints_testing.h"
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
       "pruvo: 1 more word was ignored (/E:C:\\B\\): only the first word is the spec. Did the shell "
       "expand "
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
       "into a directory, end it with one: pruvo '*.GIF' '/e:ega\\'\n"},
      // A drive's current directory is a directory: nothing is renamed.
      {{"*.GIF", "/S:D:", "/M:C:\\MCGA\\"}, ""},
      // A DOS path written with forward slashes only has them turned.
      {{"c:/pics/*.gif"},
       "pruvo: 'c:/pics/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'C:\\PICS\\*.GIF'\n"},
      {{"*.GIF", "/v:c:/vga"},
       "pruvo: 'c:/vga' is a Linux path; PRUVO takes DOS paths: pruvo '*.GIF' '/v:C:\\VGA\\'\n"},
      {{"*.GIF", "/E:C:\\EGA\\", "/U"}, ""},
      // The whole command in one argument is the same tail: nothing to say.
      {{"*.GIF /E:C:\\EGA\\ /U"}, ""},
      // A leading empty argument: the spec is the next one, and its blank
      // is spoken of once, not as an ignored word.
      {{"", "no such.gif"},
       "pruvo: 'no such.gif' holds a blank, and a blank ends the spec: DOS names hold no blank\n"},
      // A key with nothing after it: the mode's directory under the current
      // one; a blank after the key inside its argument is taken out.
      {{"*.GIF", "/M:"},
       "pruvo: /M: is followed by a blank or ends the line, so no MCGA file is moved: write the directory "
       "right after it: pruvo '*.GIF' '/M:MCGA\\'\n"},
      {{"*.GIF", "/M:  C:\\M\\", "/U"},
       "pruvo: /M: is followed by a blank or ends the line, so no MCGA file is moved: write the directory "
       "right after it: pruvo '*.GIF' '/M:C:\\M\\' '/U'\n"},
      // Two mends in one command: each hint offers the command with both.
      {{"/S:c:/svga", "c:/a/*.gif"},
       "pruvo: the first word '/S:c:/svga' is an option, but the first word is always the spec, so "
       "nothing is found: put the spec first: pruvo 'C:\\A\\*.GIF' '/S:C:\\SVGA\\'\n"
       "pruvo: 'c:/a/*.gif' is a Linux path; PRUVO takes DOS paths: pruvo 'C:\\A\\*.GIF' '/S:C:\\SVGA\\'\n"
       "pruvo: 'c:/svga' is a Linux path; PRUVO takes DOS paths: pruvo 'C:\\A\\*.GIF' '/S:C:\\SVGA\\'\n"},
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
