// The DOS names that a directory table gives its entries: the aliases are
// the smallest free numbers, as trying 1, 2, 3 ... for each name in turn
// gives them, whatever the counters that find them faster.
#include "platform/dosfs/tables/alias_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/dir_table.h"
#include "platform/dosfs/tables/table_building.h"

namespace {

HostListing ListingOf(const std::vector<std::string>& names) {
  HostListing listing;
  for (const std::string& name : names) {
    listing.handles.push_back(AddName(listing.names, name));
    listing.kinds.push_back(HostKind::Regular);
  }
  return listing;
}

// The DOS name of every entry, by host name.
std::map<std::string, std::string> DosNames(const DirTable& table) {
  std::map<std::string, std::string> names;
  for (const DirEntry& entry : table.entries) {
    names[std::string(HostNameView(table, entry))] = std::string(DosNameOf(entry));
  }
  return names;
}

// The rule of AssignDosNames written out plainly: the short names first,
// then for each other entry in byte order of host names the numbers 1, 2,
// 3 ... until one gives an alias that no entry holds. `held` holds the DOS
// names of the entries from before; the names given are added to it.
std::map<std::string, std::string> PlainNames(const std::vector<std::string>& newNames,
                                              std::set<std::string>& held) {
  std::map<std::string, std::string> given;     // host name -> DOS name
  std::map<std::string, std::string> holderOf;  // DOS name -> host name, for the new short names
  std::vector<std::string> aliased;
  for (const std::string& host : newNames) {
    if (!IsShortName(host)) {
      aliased.push_back(host);
      continue;
    }
    const std::string folded = FoldCase(host);
    const auto holder = holderOf.find(folded);
    if (holder == holderOf.end() && held.count(folded) == 0) {
      holderOf[folded] = host;
    } else if (holder != holderOf.end() && host < holder->second) {
      aliased.push_back(holder->second);
      holder->second = host;
    } else {
      aliased.push_back(host);
    }
  }
  for (const auto& [dos, host] : holderOf) {
    given[host] = dos;
    held.insert(dos);
  }
  std::sort(aliased.begin(), aliased.end());
  for (const std::string& host : aliased) {
    const AliasStem stem = AliasStemOf(host);
    std::uint32_t n = 1;
    while (held.count(AliasName(stem, n)) != 0 && n < kMaxAliasNumber) ++n;
    given[host] = AliasName(stem, n);
    held.insert(given[host]);
  }
  return given;
}

std::vector<std::string> Numbered(const char* format, int first, int last) {
  std::vector<std::string> names;
  char name[64];
  for (int i = first; i <= last; ++i) {
    std::snprintf(name, sizeof name, format, i);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> names;
  for (const auto& part : parts) names.insert(names.end(), part.begin(), part.end());
  return names;
}

struct NameSet {
  const char* what;
  std::vector<std::string> names;
};

// Name sets whose aliases run through every digit count that several stems
// share once cut ("P0000~10" comes from P00000 and from P00001), with
// literal names that take numbers in between, and listings in any order.
std::vector<NameSet> NameSets() {
  std::vector<std::string> shuffled =
      Joined({Numbered("P%07d.GIF", 1, 1500), Numbered("p%07d.gif", 1, 1500)});
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 777, shuffled.end());
  return {
      {"case pairs, upper first", Joined({Numbered("P%07d.GIF", 1, 3000), Numbered("p%07d.gif", 1, 3000)})},
      {"case pairs, lower first", Joined({Numbered("p%07d.gif", 1, 3000), Numbered("P%07d.GIF", 1, 3000)})},
      {"case pairs, shuffled", shuffled},
      {"case triples",
       Joined({Numbered("A%07d.GIF", 1, 400), Numbered("a%07d.gif", 1, 400), Numbered("A%07d.gif", 1, 400)})},
      {"literal aliases in the way", Joined({Numbered("P%07d.GIF", 1, 1200),
                                             Numbered("p%07d.gif", 1, 1200),
                                             {"P0000~10.GIF", "P0000~12.GIF", "P000~100.GIF", "P000~101.GIF",
                                              "P00000~1.GIF", "P00001~3.GIF"}})},
      {"long names of one stem", Numbered("holiday-photo-%07d.gif", 1, 1200)},
      {"long names of neighbouring stems",
       Joined({Numbered("holida%d-photo.gif", 1, 300), Numbered("holid%d-photo.gif", 1, 300),
               Numbered("holi%d-photo.gif", 1, 300)})},
      {"short stems and no stem", Joined({Numbered("ab+%d.gif", 1, 150),
                                          Numbered("+%d", 1, 150),
                                          Numbered("+%d.+", 1, 30),
                                          {"+", "++", "_~1", "_~2.GIF"}})},
      {"no stem at all, first", {"...", "....", "..x", "..x.gif"}},
      {"names alike past their first eight bytes",
       {"zz-same-beginning-c.gif", "zz-same-beginning-a.gif", "aa-other-name.gif", "zz-same-beginning-b.gif",
        "zz-same-beginning-ab.gif"}},
      {"one base, a name of another extension after many",
       Joined({Numbered("photograph-%d.gif", 1, 20), {"photograph-x.jpg", "photograph-y.jpg"}})},
      {"no extension and other extensions",
       Joined({Numbered("p%07d", 1, 300), Numbered("P%07d", 1, 300), Numbered("p%07d.jpeg", 1, 300)})},
  };
}

TEST(AliasAssignment, AliasesAreTheSmallestFreeNumbers) {
  for (const NameSet& set : NameSets()) {
    SCOPED_TRACE(set.what);
    DirTable table;
    BuildTable(table, ListingOf(set.names));
    std::set<std::string> held;
    const std::map<std::string, std::string> expected = PlainNames(set.names, held);
    const std::map<std::string, std::string> got = DosNames(table);
    ASSERT_EQ(got.size(), expected.size());
    int wrong = 0;
    for (const auto& [host, dos] : expected) {
      if (got.at(host) == dos || ++wrong > 5) continue;
      ADD_FAILURE() << host << " shows as " << got.at(host) << ", not " << dos;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(held.size(), set.names.size()) << "every name given once";
  }
}

// The indexes agree with the names given: each entry is found again by its
// DOS name and by its host name, whichever way it was named.
TEST(AliasAssignment, EachEntryIsFoundByTheNamesItWasGiven) {
  for (const NameSet& set : NameSets()) {
    SCOPED_TRACE(set.what);
    DirTable table;
    BuildTable(table, ListingOf(set.names));
    int wrong = 0;
    for (std::uint32_t id = 0; id < table.entries.size(); ++id) {
      const DirEntry& entry = table.entries[id];
      const Bytes dosName(DosNameOf(entry));
      if (LookupPart(table, dosName) == id && FindHostName(table, HostNameView(table, entry)) == id) continue;
      if (++wrong <= 5) ADD_FAILURE() << HostNameView(table, entry) << " is not found as " << dosName;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A merge names the new entries after the old ones, whose aliases stay
// reserved, counters starting afresh.
TEST(AliasAssignment, ANewListingNumbersOnPastTheNamesHeldBefore) {
  const std::vector<std::string> before =
      Joined({Numbered("P%07d.GIF", 1, 1000), Numbered("p%07d.gif", 1, 500)});
  const std::vector<std::string> added =
      Joined({Numbered("p%07d.gif", 501, 1000), Numbered("P%07d.gif", 1, 300)});
  DirTable table;
  BuildTable(table, ListingOf(before));
  std::set<std::string> held;
  PlainNames(before, held);
  MergeListing(table, ListingOf(Joined({before, added})));
  const std::map<std::string, std::string> expected = PlainNames(added, held);
  const std::map<std::string, std::string> got = DosNames(table);
  for (const auto& [host, dos] : expected) {
    SCOPED_TRACE(host);
    ASSERT_EQ(got.at(host), dos);
  }
}

// A few aliases of case pairs pinned: the first nine of each stem have one
// digit; P00000 fills all of P0000~10 to ~99, so from the tenth on the
// names of the stems after it share the three-digit family P000~NNN.
TEST(AliasAssignment, CasePairsByTable) {
  DirTable table;
  BuildTable(table, ListingOf(Joined({Numbered("P%07d.GIF", 1, 1200), Numbered("p%07d.gif", 1, 1200)})));
  const std::map<std::string, std::string> got = DosNames(table);
  const std::pair<const char*, const char*> rows[] = {
      {"P0000001.GIF", "P0000001.GIF"}, {"p0000001.gif", "P00000~1.GIF"}, {"p0000009.gif", "P00000~9.GIF"},
      {"p0000010.gif", "P0000~10.GIF"}, {"p0000099.gif", "P0000~99.GIF"}, {"p0000100.gif", "P00001~1.GIF"},
      {"p0000108.gif", "P00001~9.GIF"}, {"p0000109.gif", "P000~100.GIF"}, {"p0000110.gif", "P000~101.GIF"},
      {"p0000199.gif", "P000~190.GIF"}, {"p0000200.gif", "P00002~1.GIF"}, {"p0000209.gif", "P000~191.GIF"},
      {"p0000210.gif", "P000~192.GIF"}, {"p0001000.gif", "P00010~1.GIF"},
  };
  for (const auto& [host, dos] : rows) {
    SCOPED_TRACE(host);
    EXPECT_EQ(got.at(host), dos);
  }
}

}  // namespace
