// The name hash that the directory tables' indexes share.
#include "platform/dosfs/tables/name_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Names that differ only in the case of a to z hash alike, at every
// position and length, whatever the word boundaries; the bytes just outside
// a to z and those from 80h on are no letters.
TEST(NameIndex, TheHashFoldsLettersAToZAndNothingElse) {
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.GIF~1";
  const std::string lower = "abcdefghijklmnopqrstuvwxyz.gif~1";
  for (std::size_t length = 0; length <= upper.size(); ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string mixed = upper.substr(0, length);
      mixed[at] = lower[at];
      ASSERT_EQ(FoldedNameHash(mixed), FoldedNameHash(lower.substr(0, length))) << mixed;
    }
  }
  struct Pair {
    std::string a;
    std::string b;
  };
  const std::vector<Pair> distinct = {
      {"@", "`"},
      {"[", "{"},
      {"\xFA", "\xDA"},
      {"\xE1.GIF", "\xC1.GIF"},
      {"A", "A\0"s},
      {"", std::string(1, '\0')},
      {"PICTURE1.GIF", "PICTURE2.GIF"},
      {"P0000001.GIF", "P0000001.GIF "},
  };
  for (const Pair& pair : distinct) {
    EXPECT_NE(FoldedNameHash(pair.a), FoldedNameHash(pair.b)) << pair.a << " / " << pair.b;
  }
}

// The high bits pick a name's slot: numbered names, as a scan meets them,
// must spread over the slots.
TEST(NameIndex, NumberedNamesSpreadOverTheSlots) {
  constexpr int kNames = 4096;
  std::set<std::uint32_t> slots;
  for (int i = 0; i < kNames; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%07d.GIF", i);
    slots.insert(FoldedNameHash(name) >> 20);  // 4096 slots
  }
  // Random placement would fill about 63% of them.
  EXPECT_GT(slots.size(), kNames / 2);
}

}  // namespace
