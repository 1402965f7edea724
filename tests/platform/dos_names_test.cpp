#include "platform/dosfs/names/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parts = std::vector<Bytes>;

// Shows control and high bytes of a name in a trace line.
std::string Printable(const Bytes& text) {
  std::string shown;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[value >> 4];
      shown += kHex[value & 15];
    } else {
      shown += byte;
    }
  }
  return shown;
}

TEST(DosNames, PathsSplitAtBackslashesAfterTheDrive) {
  struct Row {
    Bytes path;
    char drive;
    bool rooted;
    Parts parts;
  };
  const Row rows[] = {
      {"C:\\PICS\\CAR.GIF", 'C', true, {"PICS", "CAR.GIF"}},
      {"c:pics\\car.gif", 'C', false, {"pics", "car.gif"}},
      {"CAR.GIF", 0, false, {"CAR.GIF"}},
      {"\\PICS\\CAR.GIF", 0, true, {"PICS", "CAR.GIF"}},
      {"C:", 'C', false, {}},
      {"C:\\", 'C', true, {}},
      {"\\", 0, true, {}},
      {"", 0, false, {}},
      {"C:\\PICS\\", 'C', true, {"PICS", ""}},  // a trailing backslash leaves an empty last part
      {"C:\\PICS\\\\CAR.GIF", 'C', true, {"PICS", "", "CAR.GIF"}},
      {"..\\CAR.GIF", 0, false, {"..", "CAR.GIF"}},
      {"C:/PICS/CAR.GIF", 'C', false, {"/PICS/CAR.GIF"}},  // the slash separates nothing
      {"1:CAR.GIF", 0, false, {"1:CAR.GIF"}},              // only a letter names a drive
      {"\xC3\xA9:X", 0, false, {"\xC3\xA9:X"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.path));
    const DosPath parsed = ParseDosPath(row.path);
    EXPECT_EQ(parsed.drive, row.drive);
    EXPECT_EQ(parsed.rooted, row.rooted);
    EXPECT_EQ(parsed.parts, row.parts);
  }
}

TEST(DosNames, EachRejectedCharacterBreaksTheRules) {
  for (const char rejected : Bytes("\"+,;<=>[]|/")) {
    const Bytes path = Bytes("C:\\PICS\\CA") + rejected + "R.GIF";
    SCOPED_TRACE(path);
    EXPECT_TRUE(BreaksNameRules(path, NameUse::OpenOrRename));
    EXPECT_TRUE(BreaksNameRules(path, NameUse::Search));
  }
  for (int control = 0; control < 0x20; ++control) {
    const Bytes path = Bytes("C:\\CA") + static_cast<char>(control) + "R.GIF";
    SCOPED_TRACE(Printable(path));
    EXPECT_TRUE(BreaksNameRules(path, NameUse::OpenOrRename));
  }
  // The high half of the code page holds letters of national alphabets.
  for (int high = 0x80; high <= 0xFF; ++high) {
    const Bytes path = Bytes("C:\\CA") + static_cast<char>(high) + "R.GIF";
    SCOPED_TRACE(Printable(path));
    EXPECT_FALSE(BreaksNameRules(path, NameUse::OpenOrRename));
  }
}

TEST(DosNames, NameRulesByTable) {
  struct Row {
    Bytes path;
    NameUse use;
    bool breaks;
  };
  const NameUse open = NameUse::OpenOrRename;
  const NameUse search = NameUse::Search;
  const Row rows[] = {
      {"C:\\PICS\\CAR.GIF", open, false},
      {"car.gif", open, false},
      {"C:\\MY PICS\\A CAR.GIF", open, false},  // blanks are not on the list
      {"C:\\~!#$%&'()-@^_`{}\x7F.GIF", open, false},
      {"", open, false},
      // Colons: only right after a leading drive letter.
      {"C:CAR.GIF", open, false},
      {"z:\\CAR.GIF", open, false},
      {"C:\\PICS:\\CAR.GIF", open, true},
      {"C::CAR.GIF", open, true},
      {":CAR.GIF", open, true},
      {"1:CAR.GIF", open, true},
      {"CAR.GIF:", open, true},
      {"\\C:CAR.GIF", open, true},
      // Wildcards by use.
      {"C:\\PICS\\*.GIF", search, false},
      {"C:\\PICS\\CA?.*", search, false},
      {"C:\\PICS\\*.GIF", open, true},
      {"C:\\PICS\\CA?.GIF", open, true},
      // A wildcard before the last part names no directory that exists, so
      // the path is not found rather than refused.
      {"C:\\P*\\CAR.GIF", search, false},
      {"C:\\P?CS\\CAR.GIF", open, false},
      {"C:\\PICS*\\", search, false},
      // Dot rules.
      {"C:\\PICS\\.\\CAR.GIF", open, false},
      {"..\\CAR.GIF", open, false},
      {"C:\\PICS\\..", open, false},
      {"C:\\PICS\\.GIF", open, true},
      {"C:\\.PICS\\CAR.GIF", open, true},
      {"C:\\PICS\\...", open, true},
      {"C:\\PICS\\CAR.GIF.BAK", open, true},
      {"C:\\A.B.C\\CAR.GIF", open, true},
      {"C:\\PICS\\CAR.", open, false},
      {"C:\\PICS\\*.*.*", search, true},
      {"C:\\PICS\\.*", search, true},
      // Empty parts name nothing that exists, but break no rule.
      {"C:\\PICS\\", open, false},
      {"C:\\PICS\\\\CAR.GIF", open, false},
      // The forward slash is no separator and no name may hold it.
      {"C:/PICS/CAR.GIF", open, true},
      {"CAR/GIF", search, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.path) + (row.use == search ? " (search)" : " (open)"));
    EXPECT_EQ(BreaksNameRules(row.path, row.use), row.breaks);
  }
}

TEST(DosNames, AbsoluteFormsByTable) {
  struct Row {
    Bytes path;
    Parts current;
    bool made;
    Parts absolute;
  };
  const Row rows[] = {
      {"CAR.GIF", {"PICS"}, true, {"PICS", "CAR.GIF"}},
      {"C:car.gif", {"PICS", "OLD"}, true, {"PICS", "OLD", "car.gif"}},  // as written: no case fold, no cut
      {"\\CAR.GIF", {"PICS"}, true, {"CAR.GIF"}},
      {"..\\SVGA\\CAR.GIF", {"PICS"}, true, {"SVGA", "CAR.GIF"}},
      {".\\CAR.GIF", {"PICS"}, true, {"PICS", "CAR.GIF"}},
      {"C:\\A\\.\\B\\..\\..\\C", {}, true, {"C"}},
      {"C:\\PICS\\..", {}, true, {}},
      {"C:", {"PICS"}, true, {"PICS"}},
      {"C:\\PICS\\", {}, true, {"PICS", ""}},
      {"LONGFILENAME.GIFX", {}, true, {"LONGFILENAME.GIFX"}},
      // Above the root.
      {"C:\\..", {}, false, {}},
      {"..", {}, false, {}},
      {"..\\..\\CAR.GIF", {"PICS"}, false, {}},
      {"C:\\PICS\\..\\..\\CAR.GIF", {"X"}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Parts absolute = {"left", "alone"};
    EXPECT_EQ(MakeAbsolute(ParseDosPath(row.path), row.current, absolute), row.made);
    EXPECT_EQ(absolute, row.made ? row.absolute : Parts({"left", "alone"}));
  }
}

TEST(DosNames, AbsoluteTextMayHoldUpTo129Characters) {
  struct Row {
    Bytes path;
    Parts current;
    bool made;
  };
  const Row rows[] = {
      {"C:\\" + Bytes(126, 'A'), {}, true},               // C:\ and 126: 129
      {"C:\\" + Bytes(127, 'A'), {}, false},              // 130
      {Bytes(121, 'A'), {"PICS"}, true},                  // C:\PICS\ and 121: 129
      {Bytes(122, 'A'), {"PICS"}, false},                 // 130
      {"C:\\X\\..\\.\\" + Bytes(126, 'A'), {}, true},     // counted once . and .. are gone
      {"\\" + Bytes(127, 'A'), {"PICS"}, false},          // rooted: the current directory does not count
      {"C:\\PICS\\" + Bytes(120, 'A') + "\\", {}, true},  // the empty last part adds its backslash: 129
      {"C:\\PICS\\" + Bytes(121, 'A') + "\\", {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Parts absolute;
    EXPECT_EQ(MakeAbsolute(ParseDosPath(row.path), row.current, absolute), row.made);
  }
}

TEST(DosNames, AbsoluteFormMayReplaceTheCurrentDirectory) {
  Parts current = {"PICS", "OLD"};
  ASSERT_TRUE(MakeAbsolute(ParseDosPath("..\\NEW"), current, current));
  EXPECT_EQ(current, Parts({"PICS", "NEW"}));
  EXPECT_FALSE(MakeAbsolute(ParseDosPath("..\\..\\.."), current, current));
  EXPECT_EQ(current, Parts({"PICS", "NEW"}));
}

TEST(DosNames, CutsToEightThreeTheWayDosCuts) {
  struct Row {
    Bytes part;
    Bytes cut;
  };
  const Row rows[] = {
      {"LONGFILENAME.GIFX", "LONGFILE.GIF"},
      {"car.gif", "CAR.GIF"},
      {"CAR", "CAR"},
      {"CAR.", "CAR"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"ABCDEFGH.G", "ABCDEFGH.G"},
      {"*.GIF", "*.GIF"},
      {"longname*.*", "LONGNAME.*"},
      {"A.B.C", "A.B.C"},  // cut at the first dot: a part that the rules reject
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"caf\xC3\xA9.gif", "CAF\xC3\xA9.GIF"},  // high bytes stay as they are
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.part));
    EXPECT_EQ(CutToEightThree(row.part), row.cut);
  }
}

TEST(DosNames, ShortNamesByTable) {
  struct Row {
    Bytes name;
    bool isShort;
  };
  const Row rows[] = {
      {"CAR.GIF", true},
      {"car.gif", true},  // shown upper-cased
      {"A", true},
      {"ABCDEFGH.ABC", true},
      {"README", true},
      {"~!#$%&'(.)-@", true},
      {"^_`{}~.X", true},
      {"0", true},
      {"ABCDEFGHI", false},
      {"ABCDEFGHI.GIF", false},
      {"CAR.GIFS", false},
      {"CAR.GIF.BAK", false},
      {"CAR.", false},
      {".GIF", false},
      {".", false},
      {"..", false},
      {"", false},
      {"MY CAR.GIF", false},
      {"CAR+1.GIF", false},
      {"CAR*.GIF", false},
      {"CA\\R.GIF", false},
      {"caf\xC3\xA9.gif", false},
      {"\xE9.GIF", false},
      {"CAR\x7F", false},
      {"CAR\t", false},
      {Bytes("CA\0R", 4), false},
      {"ABCDEFGHI.X", false},
      {"AB.CDEF", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.name));
    EXPECT_EQ(IsShortName(row.name), row.isShort);
  }
}

TEST(DosNames, AliasStemsByTable) {
  struct Row {
    Bytes hostName;
    Bytes base;
    Bytes extension;
  };
  const Row rows[] = {
      {"holiday-photo.gif", "HOLIDA", "GIF"},
      {"caf\xC3\xA9.gif", "CAF_", "GIF"},
      {".profile", "PROFIL", ""},
      {"..hidden.tar.gz", "HIDDEN", "GZ"},
      {"archive.tar.gz", "ARCHIV", "GZ"},  // extra dots dropped, the last one kept
      {"a.b.c.d", "ABC", "D"},
      {"my car.jpeg", "MYCAR", "JPE"},  // blanks dropped, extension cut to 3
      {"README.TXT", "README", "TXT"},
      {"Makefile", "MAKEFI", ""},
      {"abc.", "ABC", ""},
      {"...", "", ""},
      {".", "", ""},
      {"", "", ""},
      {"   .gif", "", "GIF"},
      {"a+b,c;d=e[f]g.gif", "A_B_C_", "GIF"},
      {"x*?<>|\".t:t", "X_____", "T_T"},
      {"tab\there", "TAB_HE", ""},
      {"~$temp.doc", "~$TEMP", "DOC"},
      {"\xE2\x82\xAC\xE2\x82\xAC.gif", "__", "GIF"},   // two three-byte sequences
      {"\xF0\x9F\x98\x80smile.png", "_SMILE", "PNG"},  // one four-byte sequence
      {"a\xFF\xFE.gif", "A__", "GIF"},                 // invalid bytes one each
      {"a\xC3.gif", "A_", "GIF"},                      // a sequence cut short by the dot
      {"\xE2\x82x.gif", "__X", "GIF"},                 // a sequence cut short by a letter
      {"\xC0\xAF.gif", "__", "GIF"},                   // an overlong form is not well-formed
      {"\xED\xA0\x80.gif", "___", "GIF"},              // nor is a surrogate
      {"pic.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "PIC", "___"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.hostName));
    const AliasStem stem = AliasStemOf(row.hostName);
    EXPECT_EQ(stem.base, row.base);
    EXPECT_EQ(stem.extension, row.extension);
  }
}

TEST(DosNames, AliasNamesByTable) {
  struct Row {
    Bytes hostName;
    std::uint32_t n;
    Bytes alias;
  };
  const Row rows[] = {
      {"holiday-photo.gif", 1, "HOLIDA~1.GIF"},
      {"holiday-photo.gif", 9, "HOLIDA~9.GIF"},
      {"holiday-photo.gif", 10, "HOLID~10.GIF"},
      {"holiday-photo.gif", 100, "HOLI~100.GIF"},
      {"holiday-photo.gif", 9999999, "~9999999.GIF"},
      {"holiday-photo.gif", 10000000, "~9999999.GIF"},  // past the largest: taken as the largest
      {"holiday-photo.gif", 0, "HOLIDA~1.GIF"},
      {"caf\xC3\xA9.gif", 1, "CAF_~1.GIF"},
      {"caf\xC3\xA9.gif", 1000, "CAF~1000.GIF"},
      {"Makefile", 1, "MAKEFI~1"},
      {".profile", 2, "PROFIL~2"},
      {"...", 1, "_~1"},
      {"   .gif", 1, "_~1.GIF"},
      {"   .gif", 1234567, "~1234567.GIF"},
      {"ab.c", 12, "AB~12.C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.hostName) + " ~" + std::to_string(row.n));
    const Bytes alias = AliasName(AliasStemOf(row.hostName), row.n);
    EXPECT_EQ(alias, row.alias);
    EXPECT_TRUE(IsShortName(alias));
  }
}

TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
  struct Row {
    Bytes pattern;
    Bytes name;
    bool matches;
  };
  const Row rows[] = {
      {"*.GIF", "CAR.GIF", true},
      {"*.gif", "car.GIF", true},
      {"*.GIF", "CAR.GIFX", false},  // not a DOS name: never matches
      {"*.GIF", "CAR", false},
      {"CAR.GIF", "car.gif", true},
      {"CAR.GIF", "CARS.GIF", false},
      {"CAR.GIF", "CAR.GI", false},
      // "*" alone is "????????" with a blank extension: no name with one.
      {"*", "CAR.GIF", false},
      {"*", "README", true},
      // "*.*" matches a name without an extension as well.
      {"*.*", "README", true},
      {"*.*", "CAR.GIF", true},
      // ? matches one character or the end of its field.
      {"CA?.GIF", "CA.GIF", true},
      {"CA?.GIF", "CAR.GIF", true},
      {"CA?.GIF", "CARS.GIF", false},
      {"????????.???", "A.B", true},
      {"????????", "A.B", false},
      {"CAR.G?", "CAR.G", true},
      {"CAR.G?", "CAR.GIF", false},
      {"CAR.?", "CAR", true},
      // Characters after a * in its field are ignored.
      {"C*R.GIF", "CAT.GIF", true},
      {"C*R.GIF", "BAR.GIF", false},
      {"*R.GIF", "CAT.GIF", true},
      {"CAR.G*X", "CAR.GOO", true},
      // A pattern field longer than its width is cut, as DOS cuts it.
      {"LONGFILENAME.GIFX", "LONGFILE.GIF", true},
      // The dot entries have no extension.
      {"*", "..", true},
      {"*.*", ".", true},
      {".", ".", true},
      {".", "..", false},
      {"*.GIF", ".", false},
      {"", "CAR", false},
      {"\xE9*.GIF", "\xE9T\xC9.GIF", true},
      {"\xE9*.GIF", "\xC9T\xC9.GIF", false},  // high bytes are not folded
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.pattern) + " against " + Printable(row.name));
    EXPECT_EQ(WildcardMatch(row.pattern, row.name), row.matches);
  }
}

TEST(DosNames, WildcardsAndCaseFolding) {
  EXPECT_TRUE(HasWildcard("*.GIF"));
  EXPECT_TRUE(HasWildcard("CA?"));
  EXPECT_FALSE(HasWildcard("CAR.GIF"));
  EXPECT_FALSE(HasWildcard(""));
  EXPECT_EQ(FoldCase("car.Gif az{}@[`"), "CAR.GIF AZ{}@[`");
  EXPECT_EQ(FoldCase("caf\xC3\xA9\xE9"), "CAF\xC3\xA9\xE9");
  EXPECT_EQ(FoldCase(Bytes("a\0b", 3)), Bytes("A\0B", 3));
}

}  // namespace
