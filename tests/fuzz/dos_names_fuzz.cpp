// libFuzzer target: the DOS name functions on arbitrary bytes. Built apart
// from CMake, from the top of the tree, as one command line:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I.
//     tests/fuzz/dos_names_fuzz.cpp platform/dosfs/names/dos_names.cpp platform/base/bytes.cpp
//     platform/base/run_time_error.cpp platform/base/text_store.cpp -o dos_names_fuzz
//   ./dos_names_fuzz -runs=1000000 NEW_CORPUS_DIR tests/fuzz/corpus/dos_names
// (new inputs go to the first directory, so the seeds stay as they are).
// The input is a path; its first byte also picks the alias number. Beyond
// the sanitizers, each function must keep the promises of its contract.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dosfs/names/dos_names.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool HasLowerCase(const Bytes& text) {
  for (const char byte : text) {
    if (byte >= 'a' && byte <= 'z') return true;
  }
  return false;
}

// Joining the parts again gives the path back, drive and root included.
void CheckParse(const Bytes& path) {
  const DosPath parsed = ParseDosPath(path);
  Bytes joined;
  if (parsed.drive != 0) {
    Require(parsed.drive >= 'A' && parsed.drive <= 'Z');
    joined += path.substr(0, 2);
  }
  if (parsed.rooted) joined += '\\';
  for (std::size_t index = 0; index < parsed.parts.size(); ++index) {
    if (index > 0) joined += '\\';
    joined += parsed.parts[index];
  }
  Require(joined == path);
}

void CheckRules(const Bytes& path) {
  const bool breaksOpen = BreaksNameRules(path, NameUse::OpenOrRename);
  const bool breaksSearch = BreaksNameRules(path, NameUse::Search);
  Require(breaksOpen || !breaksSearch);  // a search allows all that an open does, and more
  if (path.find('/') != Bytes::npos) Require(breaksOpen && breaksSearch);
  if (!breaksOpen) {
    const DosPath parsed = ParseDosPath(path);
    if (!parsed.parts.empty()) Require(!HasWildcard(parsed.parts.back()));
  }
}

void CheckAbsolute(const Bytes& path) {
  const std::vector<Bytes> current = {"PICS", "OLD"};
  std::vector<Bytes> absolute = {"untouched"};
  if (!MakeAbsolute(ParseDosPath(path), current, absolute)) {
    Require(absolute.size() == 1 && absolute[0] == "untouched");
    return;
  }
  std::size_t length = 3;
  for (const Bytes& part : absolute) {
    Require(part != "." && part != "..");
    length += part.size();
  }
  if (!absolute.empty()) length += absolute.size() - 1;
  Require(length <= 129);
}

void CheckNames(const Bytes& name, std::uint32_t n) {
  const Bytes cut = CutToEightThree(name);
  Require(cut.size() <= 12 && !HasLowerCase(cut));
  Require(CutToEightThree(cut) == cut);

  const bool isShort = IsShortName(name);
  if (isShort) {
    Require(CutToEightThree(name) == FoldCase(name));
    Require(WildcardMatch(name, name));
    Require(WildcardMatch(FoldCase(name), name));
    Require(WildcardMatch("*.*", name));
    Require(WildcardMatch("*", name) == (name.find('.') == Bytes::npos));
  }

  const AliasStem stem = AliasStemOf(name);
  Require(stem.base.size() <= 6 && stem.extension.size() <= 3);
  const Bytes alias = AliasName(stem, n);
  Require(alias.size() <= 12 && IsShortName(alias) && !HasLowerCase(alias));
  Require(alias.find('~') != Bytes::npos);
  Require(WildcardMatch(alias, alias) && WildcardMatch("*.*", alias));

  const Bytes folded = FoldCase(name);
  Require(folded.size() == name.size() && FoldCase(folded) == folded);
  Require(IsShortName(folded) == isShort);
  WildcardMatch(name, folded);  // any pattern against any name: no crash
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(reinterpret_cast<const char*>(data), size);
  CheckParse(input);
  CheckRules(input);
  CheckAbsolute(input);
  // A small n most of the time; now and then one near or past the largest.
  const std::uint32_t n =
      size == 0 ? 1 : (data[0] < 0xF0 ? data[0] : kMaxAliasNumber - (data[0] - 0xF0) * 1111111U);
  CheckNames(input, n);
  const DosPath parsed = ParseDosPath(input);
  if (!parsed.parts.empty()) CheckNames(parsed.parts.back(), n + 1);
  return 0;
}
