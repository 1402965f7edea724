// The five placeholder passes over the report line, against a plain
// reference of the rule: find the first occurrence, replace it, search again
// from the start (after the inserted text for a Signature holding "$").
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console_testing.h"
#include "platform/fault_seam_testing.h"
#include "scan/program_state.h"
#include "scan/pruvo1b.h"
#include "scan/pruvo1b_testing.h"
#include "tests/scan/trap_fixture.h"

namespace {

struct Picture {
  std::string signature;  // 6 bytes
  std::uint16_t width;
  std::uint16_t height;
  std::int16_t colours;
  std::string mode;
};

std::string ReferenceLine(std::string line, const Picture& picture) {
  const std::string placeholders[] = {"$V", "$X", "$Y", "$C", "$M"};
  const std::string replacements[] = {picture.signature, std::to_string(picture.width),
                                      std::to_string(picture.height), std::to_string(picture.colours),
                                      picture.mode};
  for (int pass = 0; pass < 5; ++pass) {
    const bool searchesOn = pass == 0 && picture.signature.find('$') != std::string::npos;
    std::size_t at = line.find(placeholders[pass]);
    while (at != std::string::npos) {
      line.replace(at, 2, replacements[pass]);
      at = line.find(placeholders[pass], searchesOn ? at + replacements[pass].size() : 0);
    }
  }
  return line;
}

class PlaceholderPasses : public TrapFixture {
 protected:
  void SetUp() override {
    TrapFixture::SetUp();
    ResetProgramState();
  }
  // The passes' units on `line`, as the scan runs them for `picture`.
  std::string Passes(const std::string& line, const Picture& picture) {
    for (std::size_t i = 0; i < 6; ++i) GifHeader.bytes[i] = picture.signature[i];
    GifHeader.bytes[6] = static_cast<char>(picture.width & 0xFF);
    GifHeader.bytes[7] = static_cast<char>(picture.width >> 8);
    GifHeader.bytes[8] = static_cast<char>(picture.height & 0xFF);
    GifHeader.bytes[9] = static_cast<char>(picture.height >> 8);
    Colours = picture.colours;
    ModeName = picture.mode;
    ReportLine = line;
    RunUnits(Unit::FindV, Unit::PrintReport);
    return ReportLine;
  }
};

const Picture kMcga{"GIF89a", 320, 200, 256, "MCGA"};

// Equal lines, or where the first difference is: huge lines are not printed.
::testing::AssertionResult SameLine(const std::string& made, const std::string& expected) {
  if (made == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < made.size() && at < expected.size() && made[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << "lengths " << made.size() << " and " << expected.size() << ", first difference at byte " << at
         << ": \"" << made.substr(at, 20) << "\" instead of \"" << expected.substr(at, 20) << "\"";
}

TEST_F(PlaceholderPasses, NewPlaceholdersFormWhereTheInsertedTextMeetsTheByteBefore) {
  struct Case {
    const char* what;
    std::string line;
    Picture picture;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"a dollar before $M", "$$M", kMcga, "MCGACGA"},
      {"three dollars before $M", "$$$M", kMcga, "MCGACGACGA"},
      {"no letter formed", "$$X", kMcga, "$320"},
      {"the Signature's V after a dollar", "$$V", {"VIF89a", 1, 1, 2, "EGA"}, "VIF89aIF89a"},
      {"a Signature holding $V", "$V|$V", {"AB$VCD", 1, 1, 2, "EGA"}, "AB$VCD|AB$VCD"},
      {"a Signature ending in a dollar", "$VV", {"abcde$", 1, 1, 2, "EGA"}, "abcde$V"},
      {"a Signature bringing in $X", "$V", {"ab$Xcd", 320, 1, 2, "EGA"}, "ab320cd"},
      {"$M bringing in $VGA", "$$M $V", {"GIF87a", 1, 1, 2, "VGA"}, "$VGA GIF87a"},
      {"placeholders side by side", "$X$X$Y$Y", kMcga, "320320200200"},
      {"at the line's end", "x$", kMcga, "x$"},
      {"none", "", kMcga, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passes(c.line, c.picture), c.result);
    EXPECT_EQ(ReferenceLine(c.line, c.picture), c.result);
  }
}

TEST_F(PlaceholderPasses, GiveWhatTheRuleGivesOnRandomLines) {
  std::mt19937 random(20261224);
  const std::string alphabet = "$$$$VXYCMa";
  const std::string signatureBytes = "$VXYCMGI";
  const char* const modes[] = {"EGA", "VGA", "MCGA", "SVGA"};
  const std::uint16_t numbers[] = {0, 7, 200, 65535};
  for (int round = 0; round < 3000; ++round) {
    // Short lines and long ones must give the rule's result.
    std::string line(round % 10 == 0 ? 1000 + random() % 100 : random() % 40, ' ');
    for (char& byte : line) byte = alphabet[random() % alphabet.size()];
    // Lines with no "$$", where no placeholder can form anew, are filled in
    // by one scan: as many of them as of the others.
    if (round % 2 == 1) {
      for (std::size_t at = 1; at < line.size(); ++at) {
        if (line[at] == '$' && line[at - 1] == '$') line[at] = "VXYCMa"[random() % 6];
      }
    }
    Picture picture{std::string(6, ' '), numbers[random() % 4], numbers[random() % 4],
                    static_cast<std::int16_t>(2 << (random() % 8)), modes[random() % 4]};
    for (char& byte : picture.signature) byte = signatureBytes[random() % signatureBytes.size()];
    SCOPED_TRACE("line " + line + " signature " + picture.signature + " mode " + picture.mode);
    ASSERT_TRUE(SameLine(Passes(line, picture), ReferenceLine(line, picture)));
  }
}

TEST_F(PlaceholderPasses, FillInHugeTemplates) {
  // 65,530 dollars and 32,760 $X: every $X is filled in.
  std::string line = std::string(65530, '$');
  for (int i = 0; i < 32760; ++i) line += "$X";
  std::string expected = std::string(65530, '$');
  for (int i = 0; i < 32760; ++i) expected += "320";
  EXPECT_TRUE(SameLine(Passes(line, kMcga), expected));
  // 20,000 dollars before an $M: each replacement makes the next placeholder
  // with the dollar before it.
  expected = "MCGA";
  for (int i = 1; i < 20000; ++i) expected += "CGA";
  EXPECT_TRUE(SameLine(Passes(std::string(20000, '$') + "M", kMcga), expected));
}

TEST_F(PlaceholderPasses, AReplacementThatFailsOnceIsMadeAgainAndTheLineComesOutWhole) {
  for (const std::size_t lead : {0, 1100}) {  // a short line, and a long one
    SCOPED_TRACE(lead);
    ClearFaults();
    const std::size_t printed = ConsoleCaptured().size();
    const std::string line = std::string(lead, 'a') + "$$M $X$Y$$M $C";
    // Only the replacements ask the store for room here: the third fails.
    PlantFault(FaultPoint::TextStore, 0, /*skip=*/2);
    EXPECT_EQ(Passes(line, kMcga), ReferenceLine(line, kMcga));
    EXPECT_EQ(ConsoleCaptured().substr(printed), "03-15-1991 14:05:09 Error 14 \r\n");
  }
}

}  // namespace
