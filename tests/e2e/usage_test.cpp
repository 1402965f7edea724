// The usage screen, byte for byte as a redirected run prints it.
#include <gtest/gtest.h>

#include "tests/support/e2e.h"

namespace {

// The template the first test expects after PRUVO=. At 36 characters it stays on that same line.
const char kDefaultTemplate[] = "$V $Xx$Y in $C colours, best with $M";

// Everything but the template line is fixed text. `templateLine` must bring its own final CR LF,
// since the CR LF that follows it here makes the blank line before the trademark note.
std::string UsageScreen(const std::string& templateLine) {
  return BannerText() +
         "\r\n"
         " Syntax: PRUVO [drive:][path\\]filename.ext [options]\r\n"
         "\r\n"
         "  Where: drive: = Drive letter\r\n"
         "         path\\ = Path to GIF files\r\n"
         "         filename.ext = Search key (* and ? ok)\r\n"
         "\r\n"
         "Options: /E:path\\ = Path to move EGA GIFs to\r\n"
         "         /V:path\\ = Path to move VGA GIFs to\r\n"
         "         /M:path\\ = Path to move MCGA GIFs to\r\n"
         "         /S:path\\ = Path to move SVGA GIFs to\r\n"
         "         /U = Update file date/time stamp to current date/time\r\n"
         "\r\n" +
         std::string(22, ' ') +
         "Trailing \\'s on paths are required\r\n"
         "\r\n"
         "Use environment variable PRUVO to format output.  Use $V for GIF version,\r\n"
         "$X for x-res, $Y for y-res, $C for colours, $M for recommended mode.\r\n"
         "Filename is provided automatically.\r\n" +
         templateLine +
         "\r\n"
         "GIF and 'Graphics Interchange Format' are trademarks (tm) of\r\n"
         "CompuServe Incorporated, an H&R Block Company\r\n";
}

TEST(UsageScreen, AnEmptyOrBlankTailShowsTheBannerAndTheUsageScreen) {
  const std::string expected = UsageScreen(std::string("PRUVO=") + kDefaultTemplate + "\r\n");
  // No argument, one of spaces only, and two with nothing visible in them; their counts 0, 1 and 2
  // tell the traces apart.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"   "}, std::vector<std::string>{"", " "}}) {
    SCOPED_TRACE(arguments.size());
    BinaryOptions options;
    options.arguments = arguments;
    options.environment = {{"PRUVO", ""}};
    const BinaryRun run = RunPruvoBinary(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, expected);
  }
}

// PRUVO= takes 6 columns, so 74 characters fill a line of 80. One more moves the whole template to
// the next line, where it is cut every 80 characters: 170 gives 80, 80 and 10. A template of three
// spaces is shown as it is, not replaced by the default.
TEST(UsageScreen, TheTemplateLineFitsSeventyFourCharactersAfterPruvoEquals) {
  struct Case {
    std::string reportTemplate;
    std::string line;
  };
  const std::string t74(74, 'a');
  const std::string t75(75, 'b');
  const std::string t170(170, 'c');
  const std::vector<Case> cases = {
      {t74, "PRUVO=" + t74 + "\r\n"},
      {t75, "PRUVO=\r\n" + t75 + "\r\n"},
      {t170,
       "PRUVO=\r\n" + t170.substr(0, 80) + "\r\n" + t170.substr(80, 80) + "\r\n" + t170.substr(160) + "\r\n"},
      {"   ", "PRUVO=   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reportTemplate.size());
    BinaryOptions options;
    // No arguments are set, so each run shows the usage screen and only the template varies.
    options.environment = {{"PRUVO", c.reportTemplate}};
    const BinaryRun run = RunPruvoBinary(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, UsageScreen(c.line));
  }
}

}  // namespace
