// DOS names as pure text work: parsing paths, the names DOS rejects, the 8.3
// view of host names with their aliases, and wildcard matching. Nothing here
// touches the disk, so all of it is tested by tables.
//
// Letter case never matters in a DOS name: comparisons fold a to z only
// (ASCII); bytes 80h to FFh are compared as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"

// A DOS path taken apart; only the backslash separates parts.
// "C:\PICS\CAR.GIF" gives drive 'C', rooted, parts PICS and CAR.GIF;
// "CAR.GIF" gives no drive, not rooted, one part; "C:" and "C:\" give no
// parts. A drive is a letter followed by a colon at the very start. Empty
// parts between two backslashes, and the one after a trailing backslash, are
// kept as empty parts ("C:\PICS\" gives PICS and an empty part);
// BreaksNameRules says what they mean.
struct DosPath {
  char drive = 0;       // 'A' to 'Z' (upper-cased), or 0 when none is named
  bool rooted = false;  // a backslash follows the drive (or starts the path)
  std::vector<Bytes> parts;
};

DosPath ParseDosPath(const Bytes& path);

// 2 when `path` begins with a drive (a letter and a colon), else 0.
std::size_t DosDriveLength(std::string_view path);

// The upper-cased letter of the drive `path` begins with; 0 when none.
char DosDriveLetter(std::string_view path);

// What a path is used for: the last part of a search may hold wildcards; the
// last part of an open or a rename may not.
enum class NameUse { Search, OpenOrRename };

// True when the path (without any ending NUL) breaks one of the rules of
// names that DOS rejects: a control character (below 20h); a double quote or
// one of + , ; < = > [ ] |; a colon anywhere but right after a leading drive
// letter; a forward slash (not a separator in this view, and no name may
// hold it); a * or ? in the last part of an open or rename; a part that
// begins with a dot and is neither . nor .., or that holds a second dot.
// A * or ? in a part before the last breaks no rule: no directory has such
// a name, so the path is not found (ResolveDirectory answers 3), as DOS
// answers it.
// Bytes 80h to FFh and blanks break no rule. The length and the .. above the
// root are checked on the absolute form (MakeAbsolute).
//
// Empty parts break no rule either; as DOS has it they name nothing that
// exists. An empty last part (a trailing backslash) names no file: an open
// of it finds no file (DOS code 2) and a search matches nothing. An empty
// part before the last names no directory (path not found, code 3). The
// lookup must answer these itself, since the host reads "a//b" as "a/b".
bool BreaksNameRules(const Bytes& path, NameUse use);

// The absolute form of `path` on its drive: `currentDirectory` holds the
// parts of the drive's current directory (used when the path is not rooted);
// . parts are dropped and .. parts remove the part before them. Gives false
// when a .. leads above the root, or when the absolute text (drive, colon,
// backslash, the parts joined by backslashes) is longer than 129 characters.
// `absolute` receives the resulting parts as written (empty parts kept): the
// lookup of a part in its directory tries the part itself before its 8.3
// cut. On false `absolute` is left as it was. `absolute` may be the very
// vector passed as `currentDirectory`.
bool MakeAbsolute(const DosPath& path, const std::vector<Bytes>& currentDirectory,
                  std::vector<Bytes>& absolute);

// The part cut the way DOS cuts a name: the base (before the first dot) to
// its first 8 characters, the extension (after it) to its first 3,
// upper-cased; no dot when the extension is empty ("CAR." gives "CAR").
// "LONGFILENAME.GIFX" gives "LONGFILE.GIF". . and .. come back as they are.
// The result has at most 12 characters.
Bytes CutToEightThree(const Bytes& part);

// True when `hostName` is a valid DOS name as it stands: 1 to 8 characters,
// optionally a dot and 1 to 3 more, each a character DOS allows in a name
// (letters of either case, digits, and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool IsShortName(std::string_view hostName);

// The fields from which an alias is made, VFAT fashion: upper-cased, leading
// dots stripped, each forbidden or non-ASCII character made "_" (one "_" for
// a whole well-formed UTF-8 sequence; a byte that does not begin one is one
// "_" on its own), blanks and all dots but the last dropped; the base is the
// first up to 6 characters before the last dot, the extension the first up
// to 3 characters after it. "holiday-photo.gif" gives HOLIDA, GIF;
// "café.gif" gives CAF_, GIF; ".profile" gives PROFIL and no extension.
struct AliasStem {
  Bytes base;       // 0 to 6 characters; empty becomes "_" in AliasName
  Bytes extension;  // 0 to 3 characters; AliasName takes no more than 3
};

AliasStem AliasStemOf(std::string_view hostName);

// The largest alias number: its seven digits and the "~" fill the 8
// characters of a base.
inline constexpr std::uint32_t kMaxAliasNumber = 9999999;

// The alias with number `n` (1 to kMaxAliasNumber; 0 is taken as 1 and a
// larger n as kMaxAliasNumber): the base cut so that base, "~" and the
// digits of n fit in 8 characters, then "~N", then "." and the extension
// when there is one. HOLIDA with 1 gives HOLIDA~1.GIF; with 10, HOLID~10.GIF.
// For a stem from AliasStemOf the result is a valid short name.
Bytes AliasName(const AliasStem& stem, std::uint32_t n);

// DOS wildcard matching of a search pattern (one part, already cut to 8.3)
// against a DOS name: name and extension are matched as separate fields, *
// fills the rest of its field with ?, ? matches any one character or the end
// of the field, other characters match themselves with letter case folded.
// "*.GIF" matches CAR.GIF; "*" matches only names without an extension;
// "*.*" matches every name; "CA?.GIF" matches CA.GIF and CAR.GIF; what
// follows a * in its field is ignored, so "C*R.GIF" matches CAT.GIF. Both
// sides split at their first dot; a pattern field longer than its 8 or 3 is
// cut, a name whose base or extension does not fit never matches. . and ..
// are names without an extension, as in their directory entries.
bool WildcardMatch(const Bytes& pattern, const Bytes& dosName);

// A pattern made ready for WildcardMatch once, for a search that matches it
// against every name of a directory.
struct PreparedPattern {
  std::array<char, 11> padded;  // 8 characters of base and 3 of extension, * filled with ?
  bool anyBase = false;         // the base is all ?: every base that fits matches it
  bool anyExtension = false;    // the extension is all ?: every extension that fits matches it
};

PreparedPattern PreparePattern(const Bytes& pattern);

// WildcardMatch(pattern, dosName) for the pattern `prepared` was made from.
bool WildcardMatch(const PreparedPattern& prepared, std::string_view dosName);

// True when the part holds a * or a ?.
bool HasWildcard(const Bytes& part);

// The part with a to z upper-cased: the key under which DOS names are
// compared and hashed.
Bytes FoldCase(const Bytes& part);
