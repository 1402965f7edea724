#include "platform/dosfs/names/dos_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;
constexpr std::size_t kLongestAbsolutePath = 129;
constexpr std::size_t kAliasBaseWidth = 6;

char FoldByte(char byte) { return UpperAsciiByte(byte); }

// Looked up for each byte of every name that the table build and the moves
// check.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> allowed{};
  for (int byte = 0; byte < 256; ++byte) {
    allowed[static_cast<std::size_t>(byte)] =
        IsAsciiLetter(static_cast<char>(byte)) || (byte >= '0' && byte <= '9');
  }
  for (const char c : std::string_view("!#$%&'()-@^_`{}~")) allowed[static_cast<unsigned char>(c)] = true;
  return allowed;
}();

bool IsNameCharacter(unsigned char byte) { return kNameCharacters[byte]; }

// Every path the program opens passes through here: a table, not a search
// of the rejected characters per byte.
constexpr std::array<bool, 256> kRejectedCharacters = [] {
  std::array<bool, 256> rejected{};
  for (int byte = 0; byte < 0x20; ++byte) rejected[static_cast<std::size_t>(byte)] = true;
  for (const char c : std::string_view("\"+,;<=>[]|/")) rejected[static_cast<unsigned char>(c)] = true;
  return rejected;
}();

// What a byte of a path is to BreaksNameRules: a colon past the drive
// breaks the rules as a rejected character does.
enum class NameByte : std::uint8_t { Plain, Breaks, Backslash, Dot, Wildcard };

constexpr std::array<NameByte, 256> kNameByteClasses = [] {
  std::array<NameByte, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    classes[byte] = kRejectedCharacters[byte] ? NameByte::Breaks : NameByte::Plain;
  }
  classes[static_cast<unsigned char>(':')] = NameByte::Breaks;
  classes[static_cast<unsigned char>('\\')] = NameByte::Backslash;
  classes[static_cast<unsigned char>('.')] = NameByte::Dot;
  classes[static_cast<unsigned char>('*')] = NameByte::Wildcard;
  classes[static_cast<unsigned char>('?')] = NameByte::Wildcard;
  return classes;
}();

bool IsDotPart(std::string_view part) { return part == "." || part == ".."; }

bool HoldsWildcard(std::string_view part) { return part.find_first_of("*?") != std::string_view::npos; }

// Calls `visit(part, isLast)` for each backslash-separated part of the path
// after the drive and the root, without making a text of any of them.
template <typename Visit>
void ForEachPart(std::string_view path, Visit visit) {
  std::size_t from = DosDriveLength(path);
  if (from < path.size() && path[from] == '\\') {
    ++from;
  }
  if (from == path.size()) {
    return;
  }
  for (;;) {
    const std::size_t end = path.find('\\', from);
    if (end == std::string_view::npos) {
      visit(path.substr(from), true);
      return;
    }
    visit(path.substr(from, end - from), false);
    from = end + 1;
  }
}

// What a byte below 80h is in an alias: a name character upper-cased, any
// other character "_"; a blank and a dot are dropped (0 here).
constexpr std::array<char, 0x80> kAliasCharacters = [] {
  std::array<char, 0x80> alias{};
  for (std::size_t byte = 0; byte < alias.size(); ++byte) {
    alias[byte] = kNameCharacters[byte] ? UpperAsciiByte(static_cast<char>(byte)) : '_';
  }
  alias[' '] = 0;
  alias['.'] = 0;
  return alias;
}();

// Writes the alias characters of `field` to `out`, up to `width` of them,
// and gives how many it wrote.
std::size_t WriteAliasField(std::string_view field, std::size_t width, char* out) {
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < field.size() && written < width) {
    const auto byte = static_cast<unsigned char>(field[at]);
    if (byte >= 0x80) {
      at += std::max<std::size_t>(Utf8SequenceLength(field, at, C1Controls::Characters), 1);
      out[written++] = '_';
      continue;
    }
    if (kAliasCharacters[byte] != 0) out[written++] = kAliasCharacters[byte];
    ++at;
  }
  return written;
}

// A name in the blank-padded form of a directory entry: 8 characters of base
// and 3 of extension.
using PaddedName = std::array<char, kBaseWidth + kExtensionWidth>;

enum class Side { Pattern, Name };

// Splits `text` at its first dot into the padded form, folding case. On the
// pattern side a * fills the rest of its field with ? and ends the field,
// and a field too long is cut; on the name side a field too long gives
// false.
bool ToPaddedName(std::string_view text, Side side, PaddedName& padded) {
  padded.fill(' ');
  if (IsDotPart(text)) {
    std::copy(text.begin(), text.end(), padded.begin());
    return true;
  }
  const std::size_t dot = text.find('.');
  const std::string_view fields[2] = {
      text.substr(0, dot), dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1)};
  const std::size_t starts[2] = {0, kBaseWidth};
  const std::size_t widths[2] = {kBaseWidth, kExtensionWidth};
  for (int index = 0; index < 2; ++index) {
    const std::string_view field = fields[index];
    if (field.size() > widths[index] && side == Side::Name) {
      return false;
    }
    for (std::size_t at = 0; at < field.size() && at < widths[index]; ++at) {
      if (field[at] == '*' && side == Side::Pattern) {
        std::fill(padded.begin() + static_cast<std::ptrdiff_t>(starts[index] + at),
                  padded.begin() + static_cast<std::ptrdiff_t>(starts[index] + widths[index]), '?');
        break;
      }
      padded[starts[index] + at] = FoldByte(field[at]);
    }
  }
  return true;
}

}  // namespace

DosPath ParseDosPath(const Bytes& path) {
  DosPath parsed;
  if (DosDriveLength(path) == 2) {
    parsed.drive = FoldByte(path[0]);
  }
  const std::size_t afterDrive = DosDriveLength(path);
  parsed.rooted = afterDrive < path.size() && path[afterDrive] == '\\';
  ForEachPart(path, [&](std::string_view part, bool) { parsed.parts.emplace_back(part); });
  return parsed;
}

bool BreaksNameRules(const Bytes& path, NameUse use) {
  // Every open of the scan comes through here: one pass over the bytes after
  // the drive and the root, each looked up once. The drive's letter, its
  // colon and the root's backslash can break no rule.
  std::size_t from = DosDriveLength(path);
  if (from < path.size() && path[from] == '\\') {
    ++from;
  }
  std::size_t partStart = from;
  int dots = 0;
  bool wildcard = false;
  // The end of a part, as ForEachPart splits them.
  const auto partBreaks = [&](std::size_t end, bool isLast) {
    const std::string_view part(path.data() + partStart, end - partStart);
    if (wildcard && isLast && use == NameUse::OpenOrRename) {
      return true;
    }
    return !part.empty() && (part.front() == '.' || dots > 1) && !IsDotPart(part);
  };
  if (from == path.size()) {
    return false;
  }
  const auto kindAt = [&](std::size_t at) { return kNameByteClasses[static_cast<unsigned char>(path[at])]; };
  for (std::size_t at = from;; ++at) {
    // Most bytes are plain, passed over by a loop of their own. The NUL that
    // follows the text's last byte is a control character, not plain, so
    // it ends the loop at the end of the text.
    while (kindAt(at) == NameByte::Plain) {
      ++at;
    }
    if (at == path.size()) {
      break;
    }
    switch (kindAt(at)) {
      case NameByte::Plain: break;
      case NameByte::Breaks: return true;
      case NameByte::Backslash:
        if (partBreaks(at, false)) {
          return true;
        }
        partStart = at + 1;
        dots = 0;
        wildcard = false;
        break;
      case NameByte::Dot: ++dots; break;
      case NameByte::Wildcard: wildcard = true; break;
    }
  }
  return partBreaks(path.size(), true);
}

bool MakeAbsolute(const DosPath& path, const std::vector<Bytes>& currentDirectory,
                  std::vector<Bytes>& absolute) {
  std::vector<Bytes> result;
  result.reserve((path.rooted ? 0 : currentDirectory.size()) + path.parts.size());
  if (!path.rooted) {
    result.insert(result.end(), currentDirectory.begin(), currentDirectory.end());
  }
  for (const Bytes& part : path.parts) {
    if (part == ".") {
      continue;
    }
    if (part == "..") {
      if (result.empty()) {
        return false;
      }
      result.pop_back();
      continue;
    }
    result.push_back(part);
  }
  // Drive, colon and root backslash, then the parts with a backslash between
  // each two.
  std::size_t length = 3 + (result.empty() ? 0 : result.size() - 1);
  for (const Bytes& part : result) {
    length += part.size();
  }
  if (length > kLongestAbsolutePath) {
    return false;
  }
  absolute = std::move(result);
  return true;
}

Bytes CutToEightThree(const Bytes& part) {
  if (IsDotPart(part)) {
    return part;
  }
  const std::string_view text(part);
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, std::min(dot, kBaseWidth));
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1, kExtensionWidth);
  // Made in place and copied once: every move and every lookup that misses
  // cuts a name.
  char cut[kBaseWidth + 1 + kExtensionWidth];
  std::size_t length = 0;
  for (const char byte : base) {
    cut[length++] = FoldByte(byte);
  }
  if (!extension.empty()) {
    cut[length++] = '.';
    for (const char byte : extension) {
      cut[length++] = FoldByte(byte);
    }
  }
  return Bytes(cut, length);
}

bool IsShortName(std::string_view hostName) {
  // One pass over the bytes: every table build asks this of each name.
  if (hostName.size() > kBaseWidth + 1 + kExtensionWidth) {
    return false;
  }
  std::size_t dot = std::string_view::npos;
  for (std::size_t at = 0; at < hostName.size(); ++at) {
    const auto byte = static_cast<unsigned char>(hostName[at]);
    if (IsNameCharacter(byte)) {
      continue;
    }
    if (byte != '.' || dot != std::string_view::npos) {
      return false;
    }
    dot = at;
  }
  if (dot == std::string_view::npos) {
    return !hostName.empty() && hostName.size() <= kBaseWidth;
  }
  const std::size_t extension = hostName.size() - dot - 1;
  return dot >= 1 && dot <= kBaseWidth && extension >= 1 && extension <= kExtensionWidth;
}

AliasStem AliasStemOf(std::string_view hostName) {
  std::string_view name = hostName;
  name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
  const std::size_t lastDot = name.rfind('.');
  // Each field made in place and copied once: every name that gets an alias
  // is taken apart here.
  char field[kAliasBaseWidth];
  AliasStem stem;
  stem.base.assign(field, WriteAliasField(name.substr(0, lastDot), kAliasBaseWidth, field));
  if (lastDot != std::string_view::npos) {
    stem.extension.assign(field, WriteAliasField(name.substr(lastDot + 1), kExtensionWidth, field));
  }
  return stem;
}

Bytes AliasName(const AliasStem& stem, std::uint32_t n) {
  const std::uint32_t number = std::clamp<std::uint32_t>(n, 1, kMaxAliasNumber);
  std::array<char, 8> digits{};
  std::size_t digitCount = 0;
  for (std::uint32_t rest = number; rest != 0; rest /= 10) {
    digits[digitCount++] = static_cast<char>('0' + rest % 10);
  }
  const std::string_view base = stem.base.empty() ? std::string_view("_") : std::string_view(stem.base);
  const std::string_view extension = std::string_view(stem.extension).substr(0, kExtensionWidth);
  // Made in place and copied once: the search for a free number makes one
  // alias for every number it tries.
  char alias[kBaseWidth + 1 + kExtensionWidth];
  const std::size_t baseLength = std::min(base.size(), kBaseWidth - 1 - digitCount);
  std::copy_n(base.begin(), baseLength, alias);
  std::size_t length = baseLength;
  alias[length++] = '~';
  for (std::size_t at = digitCount; at > 0; --at) {
    alias[length++] = digits[at - 1];
  }
  if (!extension.empty()) {
    alias[length++] = '.';
    std::copy(extension.begin(), extension.end(), alias + length);
    length += extension.size();
  }
  return Bytes(alias, length);
}

bool WildcardMatch(const Bytes& pattern, const Bytes& dosName) {
  return WildcardMatch(PreparePattern(pattern), dosName);
}

namespace {

// A ? matches the blank padding too: that is how "CA?" takes CA.
bool MatchesPadded(const PaddedName& wanted, const PaddedName& name) {
  for (std::size_t at = 0; at < wanted.size(); ++at) {
    if (wanted[at] != '?' && wanted[at] != name[at]) return false;
  }
  return true;
}

}  // namespace

PreparedPattern PreparePattern(const Bytes& pattern) {
  PreparedPattern prepared;
  ToPaddedName(pattern, Side::Pattern, prepared.padded);
  const auto isWild = [](char byte) { return byte == '?'; };
  const auto extensionStart = prepared.padded.begin() + kBaseWidth;
  prepared.anyBase = std::all_of(prepared.padded.begin(), extensionStart, isWild);
  prepared.anyExtension = std::all_of(extensionStart, prepared.padded.end(), isWild);
  return prepared;
}

bool WildcardMatch(const PreparedPattern& prepared, std::string_view dosName) {
  std::size_t dot = 0;
  while (dot < dosName.size() && dosName[dot] != '.') ++dot;
  if (dot == 0 && IsDotPart(dosName)) {
    PaddedName name;
    ToPaddedName(dosName, Side::Name, name);
    return MatchesPadded(prepared.padded, name);
  }
  // Each field compared where it stands in the name, as ToPaddedName would
  // lay it out, without making the padded copy: a search matches every name
  // of a directory this way (held by the plain scan of bench/run.sh).
  const std::size_t extensionAt = dot < dosName.size() ? dot + 1 : dosName.size();
  if (dot > kBaseWidth || dosName.size() - extensionAt > kExtensionWidth) return false;
  const PaddedName& wanted = prepared.padded;
  // A field of ? alone matches whatever fits, as "*.GIF" matches any base.
  for (std::size_t at = 0; at < kBaseWidth && !prepared.anyBase; ++at) {
    const char byte = at < dot ? FoldByte(dosName[at]) : ' ';
    if (wanted[at] != '?' && wanted[at] != byte) return false;
  }
  for (std::size_t at = 0; at < kExtensionWidth && !prepared.anyExtension; ++at) {
    const char byte = extensionAt + at < dosName.size() ? FoldByte(dosName[extensionAt + at]) : ' ';
    if (wanted[kBaseWidth + at] != '?' && wanted[kBaseWidth + at] != byte) return false;
  }
  return true;
}

bool HasWildcard(const Bytes& part) { return HoldsWildcard(part); }

Bytes FoldCase(const Bytes& part) {
  Bytes folded(part);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldByte);
  return folded;
}

std::size_t DosDriveLength(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]) ? 2 : 0;
}

char DosDriveLetter(std::string_view path) { return DosDriveLength(path) == 2 ? UpperAsciiByte(path[0]) : 0; }
