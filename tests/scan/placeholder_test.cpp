// The five placeholder passes over the report line, against a plain
// reference of the rule: find the first occurrence, replace it, search again
// from the start; where that never ends, search on after each text inserted.
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/console_testing.h"
#include "platform/fault_seam_testing.h"
#include "scan/error_trap.h"
#include "scan/placeholder_passes.h"
#include "scan/program_state.h"
#include "scan/pruvo1b.h"
#include "scan/pruvo1b_testing.h"
#include "tests/scan/trap_fixture.h"
#include "tests/support/placeholder_rule.h"

namespace {

struct Picture {
  std::string signature;  // 6 bytes
  std::uint16_t width;
  std::uint16_t height;
  std::int16_t colours;
  std::string mode;
};

// Whether the "$V" pass over `line` never ends: the rule as written still
// finds one after ReplacementCap(line) replacements.
bool FirstPassEndless(const std::string& line, const std::string& signature) {
  std::string probe = line;
  return !WrittenPass(probe, "$V", signature, ReplacementCap(line));
}

// The five passes by the rule, the first searching on after each Signature
// instead when `firstPassEndless`. The other passes' texts hold no "$": they
// end.
std::string ReferenceLine(std::string line, const Picture& picture, bool firstPassEndless) {
  const std::string placeholders[] = {"$V", "$X", "$Y", "$C", "$M"};
  const std::string replacements[] = {picture.signature, std::to_string(picture.width),
                                      std::to_string(picture.height), std::to_string(picture.colours),
                                      picture.mode};
  for (int pass = 0; pass < 5; ++pass) {
    if (pass == 0 && firstPassEndless) {
      PassSearchingOn(line, placeholders[pass], replacements[pass]);
    } else {
      WrittenPass(line, placeholders[pass], replacements[pass], std::string::npos);
    }
  }
  return line;
}

std::string ReferenceLine(const std::string& line, const Picture& picture) {
  return ReferenceLine(line, picture, FirstPassEndless(line, picture.signature));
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
      {"a Signature holding $V: searched on after it", "$V|$V", {"AB$VCD", 1, 1, 2, "EGA"}, "AB$VCD|AB$VCD"},
      {"a Signature ending in a dollar before a V", "$VV", {"abcde$", 1, 1, 2, "EGA"}, "abcdeabcde$"},
      {"a Signature whose dollar forms $V with its own V", "$$V", {"V$AAAA", 1, 1, 2, "EGA"}, "V$AAAA$AAAA"},
      {"the Signature's $X then filled in", "$$V", {"V$XvA!", 640, 1, 2, "EGA"}, "V640vA!640vA!"},
      {"a Signature VV??$$ after a dollar: searched on after it",
       "$$V",
       {"VV$$$$", 1, 1, 2, "EGA"},
       "$VV$$$$"},
      {"a Signature VV??$$ on its own ends", "$V", {"VV$$$$", 1, 1, 2, "EGA"}, "VV$$$$"},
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
    // Lines with no "$$", where no placeholder can form anew, as many as
    // the others.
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

// Whether a pass ends is decided by where "$" and "V" stand in the line and
// the Signature; the rest of the line does not matter, so the reference's
// verdict is taken once for each such pattern (here X and A both stand for
// "neither").
std::string Pattern(const std::string& line) {
  std::string pattern = line;
  for (char& byte : pattern) {
    if (byte != '$' && byte != 'V') byte = 'A';
  }
  return pattern;
}

std::vector<std::string> AllTexts(const std::string& alphabet, std::size_t length) {
  std::vector<std::string> texts = {""};
  for (std::size_t size = 0; size < length; ++size) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      for (const char byte : alphabet) longer.push_back(text + byte);
    }
    texts = longer;
  }
  return texts;
}

// Every Signature that begins with the parameter's two bytes.
class EveryShortTemplate : public PlaceholderPasses, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryShortTemplate, EndsWhereTheWrittenRuleEndsAndGivesWhatItGives) {
  std::vector<std::string> templates;
  for (std::size_t length = 0; length <= 5; ++length) {
    for (const std::string& text : AllTexts("$VAX", length)) templates.push_back(text);
  }
  std::vector<std::string> signatures;
  for (const std::string& rest : AllTexts("$VXA", 4)) signatures.push_back(GetParam() + rest);
  // The verdicts by pattern: the signature's, then the template's, each by
  // its place in the lists (X read as A puts every pattern in them).
  const std::vector<std::string> allSignatures = AllTexts("$VXA", 6);
  std::unordered_map<std::string, std::size_t> placeOf;
  for (std::size_t index = 0; index < allSignatures.size(); ++index)
    placeOf.emplace(allSignatures[index], index);
  for (std::size_t index = 0; index < templates.size(); ++index) placeOf.emplace(templates[index], index);
  std::vector<std::size_t> templatePattern;
  for (const std::string& line : templates) templatePattern.push_back(placeOf.at(Pattern(line)));
  enum Verdict : std::uint8_t { Unknown, Ends, Endless };
  std::vector<Verdict> verdicts(allSignatures.size() * templates.size(), Unknown);
  std::size_t endlessCount = 0;
  for (const std::string& signature : signatures) {
    const Picture picture{signature, 640, 480, 256, "SVGA"};
    const std::size_t signaturePattern = placeOf.at(Pattern(signature));
    for (std::size_t index = 0; index < templates.size(); ++index) {
      const std::string& line = templates[index];
      Verdict& verdict = verdicts[signaturePattern * templates.size() + templatePattern[index]];
      if (verdict == Unknown) verdict = FirstPassEndless(line, signature) ? Endless : Ends;
      const bool endless = verdict == Endless;
      ASSERT_EQ(SignaturePassIsEndless(line, signature), endless)
          << "signature " << signature << " line " << line;
      ASSERT_EQ(Passes(line, picture), ReferenceLine(line, picture, endless))
          << "signature " << signature << " line " << line;
      endlessCount += endless ? 1 : 0;
    }
  }
  // Both kinds were met: the cap was reached, and not everywhere (each
  // group holds a Signature with "$V" and one without).
  EXPECT_GT(endlessCount, 0U);
  EXPECT_LT(endlessCount, templates.size() * signatures.size());
}

INSTANTIATE_TEST_SUITE_P(PlaceholderPasses, EveryShortTemplate, ::testing::ValuesIn(AllTexts("$VXA", 2)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (const char byte : info.param)
                             name += byte == '$' ? "Dollar" : std::string(1, byte);
                           return name;
                         });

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

TEST_F(PlaceholderPasses, AReplacementThatNeverGetsItsRoomEndsInTheFatalReportAtItsUnit) {
  ClearFaults();
  const std::size_t printed = ConsoleCaptured().size();
  // Room for the trap's line and for the line that the $V makes (4 bytes
  // longer), none for the one that the $X then makes (1 more).
  const std::string line = std::string(40, 'a') + "$V$X";
  LimitTextStore(line.size() + 4);
  EXPECT_THROW(Passes(line, kMcga), ProgramEnded);
  ClearFaults();
  const std::string shown = ConsoleCaptured().substr(printed);
  const std::string errorLine = "03-15-1991 14:05:09 Error 14 \r\n";
  std::size_t errorLines = 0;
  for (std::size_t at = shown.find(errorLine); at != std::string::npos; at = shown.find(errorLine, at + 1)) {
    ++errorLines;
  }
  EXPECT_EQ(errorLines, static_cast<std::size_t>(kRepeatedFailureBound - 1));
  EXPECT_NE(shown.find(TrappedErrorReportText(14, Unit::ReplaceX)), std::string::npos)
      << shown.substr(shown.size() > 80 ? shown.size() - 80 : 0);
}

}  // namespace
