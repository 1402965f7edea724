// The settings that the start-up takes from the command tail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/base/clock.h"
#include "scan/program_state.h"
#include "tests/support/in_process.h"

namespace {

TEST(CommandLine, TheSettingsComeFromTheTailAsDosReadsIt) {
  struct Case {
    std::vector<std::string> arguments;
    Bytes spec, ega, vga, mcga, svga;
    bool update;
    Bytes prefix;
  };
  const std::vector<Case> cases = {
      {{"c:\\pics\\*.gif", "/v:c:\\vga\\", "/u"},
       "C:\\PICS\\*.GIF",
       "",
       "C:\\VGA\\",
       "",
       "",
       true,
       "C:\\PICS\\"},
      {{"*.GIF", "/E:"}, "*.GIF", "", "", "", "", false, ""},
      {{"*.GIF", "/E:", "C:\\EGA\\"}, "*.GIF", "", "", "", "", false, ""},
      {{"*.GIF", "/E:C:\\A\\", "/E:C:\\B\\"}, "*.GIF", "C:\\A\\", "", "", "", false, ""},
      {{"/V:C:\\VGA\\", "*.GIF"}, "/V:C:\\VGA\\", "", "C:\\VGA\\", "", "", false, "/V:C:\\"},
      {{"*.GIF", "/UPDATE"}, "*.GIF", "", "", "", "", true, ""},
      {{"C:/USER/*.GIF"}, "C:/USER/*.GIF", "", "", "", "", true, "C:"},
      {{"*.gif", "/e:c:\\ega\\", "/m:m\\", "/s:s\\"}, "*.GIF", "C:\\EGA\\", "", "M\\", "S\\", false, ""},
      {{"*.GIF\t/S:X\\"}, "*.GIF\t/S:X\\", "", "", "", "X\\", false, ""},
      {{"a:*.gif"}, "A:*.GIF", "", "", "", "", false, "A:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    RunInProcess(c.arguments, "");  // no input: the scan ends at its first poll
    EXPECT_EQ(SearchSpec, c.spec);
    EXPECT_EQ(DestEga, c.ega);
    EXPECT_EQ(DestVga, c.vga);
    EXPECT_EQ(DestMcga, c.mcga);
    EXPECT_EQ(DestSvga, c.svga);
    EXPECT_EQ(UpdateStamp, c.update);
    EXPECT_EQ(PathPrefix, c.prefix);
  }
}

TEST(CommandLine, TheTemplateComesFromTheVariableOrTheDefault) {
  // The environment the tests were started in may already hold the variable.
  unsetenv("PRUVO");
  RunInProcess({"X"}, "");
  EXPECT_EQ(ReportTemplate, "$V $Xx$Y in $C colours, best with $M");
  // Set but empty counts as not set.
  setenv("PRUVO", "", 1);
  RunInProcess({"X"}, "");
  EXPECT_EQ(ReportTemplate, "$V $Xx$Y in $C colours, best with $M");
  // Blanks and lower case survive here, while the settings from the tail are put in capitals.
  setenv("PRUVO", "  $m ", 1);
  RunInProcess({"X"}, "");
  EXPECT_EQ(ReportTemplate, "  $m ");
  // The environment belongs to the whole process, so a value left here would reach later tests.
  unsetenv("PRUVO");
}

}  // namespace
