#include "platform/dosfs/tables/alias_assignment.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/name_index.h"

namespace {

// The next number to try for each family of aliases, in a flat
// open-addressing table (no allocation per family). A family is what the
// aliases of one digit count share: the base as AliasName cuts it, the
// extension and the digit count. Stems that differ only past that cut
// ("P00000" and "P00001" at two digits are both "P0000~NN") share one
// counter, so no stem walks again over the numbers its neighbours took (held
// by the "case pairs" benchmark of bench/run.sh).
std::string_view KeyOf(const FamilyCounter& counter) {
  return std::string_view(counter.key, counter.keyLength);
}

FamilyCounter& SlotFor(FamilyCounters& counters, std::string_view key) {
  const std::size_t mask = counters.slots.size() - 1;
  std::size_t slot = FoldedNameHash(key) & mask;
  while (counters.slots[slot].next != 0 && KeyOf(counters.slots[slot]) != key) slot = (slot + 1) & mask;
  return counters.slots[slot];
}

void Grow(FamilyCounters& counters) {
  std::vector<FamilyCounter> old = std::move(counters.slots);
  counters.slots.assign(old.size() * 2, FamilyCounter{});
  for (const FamilyCounter& counter : old) {
    if (counter.next != 0) SlotFor(counters, KeyOf(counter)) = counter;
  }
}

// The counter of `key`, made (starting at `first`) when it is new.
std::uint32_t& CounterOf(FamilyCounters& counters, std::string_view key, std::uint32_t first) {
  FamilyCounter* slot = &SlotFor(counters, key);
  if (slot->next == 0) {
    if ((counters.used + 1) * 4 > counters.slots.size() * 3) {
      Grow(counters);
      slot = &SlotFor(counters, key);
    }
    std::memcpy(slot->key, key.data(), key.size());
    slot->keyLength = static_cast<std::uint8_t>(key.size());
    slot->next = first;
    ++counters.used;
  }
  return slot->next;
}

// The smallest and the largest alias number of each digit count.
// An alias's base is at most 8 characters: the cut stem, "~" and the digits.
constexpr std::size_t kAliasBaseLimit = 7;
constexpr std::uint32_t kFirstWithDigits[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr std::uint32_t kLastWithDigits[] = {9, 99, 999, 9999, 99999, 999999, kMaxAliasNumber};

// A family's key, written to `key`: the base as AliasName cuts it for
// `digits` digits, "~", the extension and the digit count.
constexpr std::size_t kFamilyKeySize = 6 + 1 + 3 + 1;
static_assert(kFamilyKeySize <= sizeof(FamilyCounter::key));

std::string_view FamilyKeyOf(const AliasStem& stem, std::size_t digits, char (&key)[kFamilyKeySize]) {
  const std::string_view base = stem.base.empty() ? std::string_view("_") : std::string_view(stem.base);
  const std::size_t baseLength = std::min(base.size(), kAliasBaseLimit - digits);
  std::size_t length = 0;
  for (std::size_t at = 0; at < baseLength; ++at) key[length++] = base[at];
  key[length++] = '~';
  const std::size_t extensionLength = std::min<std::size_t>(stem.extension.size(), 3);
  for (std::size_t at = 0; at < extensionLength; ++at) key[length++] = stem.extension[at];
  key[length++] = static_cast<char>('0' + digits);
  return std::string_view(key, length);
}

std::string_view HostName(const DirTable& table, std::uint32_t id) {
  return HostNameView(table, table.entries[id]);
}

// Short names stand as they are, in any order: of two that fold alike the
// one first in byte order keeps the name, whichever came first, and the
// other joins `aliased`. An entry from before `firstNew` always keeps its.
void NameShortNames(DirTable& table, std::uint32_t firstNew, std::vector<std::uint32_t>& aliased) {
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  char folded[kDosNameSize];
  for (std::uint32_t id = firstNew; id < count; ++id) {
    const std::string_view hostName = HostName(table, id);
    if (!IsShortName(hostName)) {
      aliased.push_back(id);
      continue;
    }
    // The hash folds letter case, so the host name's hash is its DOS name's,
    // for the look and the naming alike.
    const std::string_view dosName = FoldShortName(hostName, folded);
    const std::uint32_t hash = FoldedNameHash(hostName);
    const std::uint32_t holder = FindShownDosName(table, dosName, hash);
    if (holder == kNoEntry) {
      NameEntryAsItself(table, id, dosName, hash);
    } else if (holder >= firstNew && hostName < HostName(table, holder)) {
      UnindexEntry(table, holder);
      aliased.push_back(holder);
      NameEntryAsItself(table, id, dosName, hash);
    } else {
      aliased.push_back(id);
    }
  }
}

// Sorts `ids` by host name, in byte order. The names of a directory often
// share a long beginning ("IMG_2023", "holiday-photo-"): the sort compares
// the eight bytes after the beginning that all of them share as one number,
// and the names themselves only where those are equal.
void SortByHostName(const DirTable& table, std::vector<std::uint32_t>& ids) {
  if (ids.size() < 2) return;
  const std::string_view first = HostName(table, ids.front());
  std::size_t shared = first.size();
  for (const std::uint32_t id : ids) {
    const std::string_view name = HostName(table, id);
    const std::size_t limit = std::min(shared, name.size());
    std::size_t same = 0;
    while (same < limit && name[same] == first[same]) ++same;
    shared = same;
  }
  struct Keyed {
    std::uint64_t key;  // the bytes after the shared beginning, zeros past the end
    std::uint32_t id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    const std::string_view name = HostName(table, id);
    std::uint64_t key = 0;
    for (std::size_t i = shared; i < shared + 8; ++i) {
      key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    keyed.push_back(Keyed{key, id});
  }
  // By the keys alone first, then each run of equal keys by the names.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  for (auto run = keyed.begin(); run != keyed.end();) {
    const auto end = std::find_if(run, keyed.end(), [&](const Keyed& k) { return k.key != run->key; });
    if (end - run > 1) {
      std::sort(run, end, [&](const Keyed& a, const Keyed& b) {
        return HostName(table, a.id) < HostName(table, b.id);
      });
    }
    run = end;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].id;
}

// Each entry gets the smallest number whose alias no entry holds or has
// held. Names are only ever added here, so a number found taken stays
// taken: each family's counter moves only forward, past numbers taken, and
// the families of one stem are tried from the fewest digits on. That is the
// smallest free number, as trying 1, 2, 3 ... would find it.
void NameAliases(DirTable& table, std::vector<std::uint32_t>& aliased) {
  SortByHostName(table, aliased);
  // Kept with the table: files moved in later are named on from here.
  FamilyCounters& counters = table.aliasCounters;
  // Names of one stem mostly come one after another in byte order, and a
  // family found full stays full: the next name of the stem starts at the
  // family where the last one ended, with the counter found for it then
  // (only a new family moves the counters, and that is looked up).
  AliasStem previous;
  std::size_t firstOpen = 1;
  std::uint32_t* openCounter = nullptr;
  char key[kFamilyKeySize];
  for (const std::uint32_t id : aliased) {
    AliasStem stem = AliasStemOf(HostName(table, id));
    const bool sameStem =
        openCounter != nullptr && stem.base == previous.base && stem.extension == previous.extension;
    if (!sameStem) firstOpen = 1;
    Bytes alias;
    std::uint32_t aliasHash = 0;
    bool named = false;
    std::size_t digits = firstOpen;
    for (; digits <= std::size(kFirstWithDigits); ++digits) {
      if (!sameStem || digits != firstOpen) {
        openCounter = &CounterOf(counters, FamilyKeyOf(stem, digits, key), kFirstWithDigits[digits - 1]);
      }
      std::uint32_t& next = *openCounter;
      // The counter moves past the number given, too.
      for (; next <= kLastWithDigits[digits - 1] && !named; ++next) {
        alias = AliasName(stem, next);
        aliasHash = FoldedNameHash(alias);
        named = !DosNameReserved(table, alias, aliasHash);
      }
      if (named) break;
    }
    // Every number taken: the largest one, taken or not, as AliasName
    // clamps a number past it.
    if (!named) {
      alias = AliasName(stem, kMaxAliasNumber);
      aliasHash = FoldedNameHash(alias);
    }
    NameEntry(table, id, alias, aliasHash);
    firstOpen = digits;
    previous = std::move(stem);
  }
}

}  // namespace

void AssignDosNames(DirTable& table, std::uint32_t firstNew) {
  const auto count = static_cast<std::uint32_t>(table.entries.size());
  if (firstNew >= count) return;
  ReserveIndexes(table, count - firstNew, 0);
  std::vector<std::uint32_t> aliased;
  NameShortNames(table, firstNew, aliased);
  if (aliased.empty()) return;
  ReserveIndexes(table, aliased.size(), aliased.size());
  NameAliases(table, aliased);
}
