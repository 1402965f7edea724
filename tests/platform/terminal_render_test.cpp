/*
 * Checks how text from outside is turned into something a terminal can print without obeying it. A
 * table pairs inputs with the exact bytes expected, covering both sides of the limits of valid
 * UTF-8. A second test sends single bytes through the same function, decodes each result with a
 * small independent decoder and collects the code points in a set, which shows that no two bytes
 * share a glyph.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_render.h"

namespace {

struct RenderCase {
  const char* name;
  std::string text;
  std::string shown;
};

TEST(TerminalRendering, ShowsControlsAndBrokenUtf8AsGlyphs) {
  // A literal is split where a hex digit follows an escape, since "\xc3A" would be read as one
  // oversized escape. The NUL row gives its length because a plain literal would end at the NUL. A
  // broken sequence is expected byte by byte: ED A0 80 gives three glyphs, not one.
  const std::vector<RenderCase> cases = {
      {"printable ASCII", "Az 09 ~!", "Az 09 ~!"},
      {"NUL is the PC's blank", std::string("\0", 1), " "},
      {"01h", "\x01", "\xe2\x98\xba"},
      {"CR and LF", "\r\n", "\xe2\x99\xaa\xe2\x97\x99"},
      {"ESC and the rest of a sequence", "\x1b[2J", "\xe2\x86\x90[2J"},
      {"1Fh", "\x1f", "\xe2\x96\xbc"},
      {"7Fh", "\x7f", "\xe2\x8c\x82"},
      {"80h alone", "\x80", "\xc3\x87"},
      {"FFh alone", "\xff", "\xc2\xa0"},
      {"a lone continuation byte", "\xa9", "\xe2\x8c\x90"},
      {"a sequence cut short by the end", "\xe2\x82", "\xce\x93\xc3\xa9"},
      {"a sequence cut short by ASCII",
       "\xc3"
       "A",
       "\xe2\x94\x9c"
       "A"},
      {"overlong two bytes", "\xc0\xaf", "\xe2\x94\x94\xc2\xbb"},
      {"overlong three bytes", "\xe0\x80\xaf", "\xce\xb1\xc3\x87\xc2\xbb"},
      {"a surrogate", "\xed\xa0\x80", "\xcf\x86\xc3\xa1\xc3\x87"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\xe2\x8c\xa0\xc3\x89\xc3\x87\xc3\x87"},
      {"valid two bytes", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"U+00A0, the first after the C1 range", "\xc2\xa0", "\xc2\xa0"},
      {"valid three bytes", "\xe2\x82\xac", "\xe2\x82\xac"},
      {"U+D7FF, the last before the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"valid four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"C1 CSI through UTF-8",
       "\xc2\x9b"
       "2J",
       "\xe2\x94\xac\xc2\xa2"
       "2J"},
      {"C1 NEL through UTF-8", "\xc2\x85", "\xe2\x94\xac\xc3\xa0"},
      {"valid UTF-8 after a broken byte", "\xff\xc3\xa9", "\xc2\xa0\xc3\xa9"},
  };
  for (const RenderCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TerminalRendering(row.text), row.shown);
  }
}

// True when `text` is well-formed UTF-8 of one code point that no terminal
// takes for a control: not below 20h, not 7Fh, not U+0080 to U+009F.
bool OneHarmlessCodePoint(const std::string& text, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1) {
    codePoint = byte(0);
    return codePoint >= 0x20 && codePoint < 0x7F;
  }
  if (text.size() == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80) {
    // C3 87 gives 3 << 6 | 7 = C7h. The bound of A0h turns away the C1 controls and also overlong
    // forms, whose values stay below 80h.
    codePoint = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return codePoint >= 0xA0;
  }
  if (text.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) {
    // E2 98 BA gives 2000h + 600h + 3Ah = 263Ah. Values below 800h would be overlong, and D800h to
    // DFFFh are surrogates.
    codePoint = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF);
  }
  return false;
}

TEST(TerminalRendering, EveryByteAloneIsOneHarmlessGlyph) {
  std::set<char32_t> glyphs;
  // Starts at 1 because NUL is shown as a blank, the same glyph as 20h, and would add nothing to
  // the set.
  for (int value = 1; value < 256; ++value) {
    SCOPED_TRACE(value);
    const std::string shown = TerminalRendering(std::string(1, static_cast<char>(value)));
    char32_t codePoint = 0;
    ASSERT_TRUE(OneHarmlessCodePoint(shown, codePoint));
    if (value >= 0x20 && value < 0x7F) {
      EXPECT_EQ(codePoint, static_cast<char32_t>(value));
    }
    glyphs.insert(codePoint);
  }
  // Code page 437 draws 255 different glyphs for 01h to FFh.
  EXPECT_EQ(glyphs.size(), 255u);
}

}  // namespace
