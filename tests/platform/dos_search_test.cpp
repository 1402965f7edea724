// INT 21h 4Eh and 4Fh on real directories, through CallInterrupt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/dosfs/dos_search.h"
#include "platform/int21/address_space.h"
#include "platform/int21/call_interrupt.h"
#include "tests/support/dos_calls.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/file_times.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs DOS find-first and find-next against real directories and checks result codes, names and
// record bytes. Each test fills a temporary directory, maps it as drive D: and then searches it,
// mostly through a transfer area that carries the search from one call to the next. The matches
// themselves sit in a limited set of snapshots, so a search can end because its state is damaged
// or its snapshot was let go. The last test calls the search functions directly, to count
// allocations. The two small readers decode little-endian record fields, going through unsigned
// char so that bytes from 0x80 up are not sign-extended.
std::uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The low word comes first. The high word is widened before the shift because a 16-bit value
// promotes to int, and 0x8000 or more shifted by 16 would not fit there.
std::uint32_t Long(const std::string& bytes, std::size_t at) {
  return Word(bytes, at) | static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}

TEST(DosSearch, MatchesComeInAscendingDosNamesAndTwoAreasHoldTwoSearches) {
  TempDir dir;
  dir.MakeDir("ONE");
  dir.MakeDir("TWO");
  for (const char* name : {"ONE/c.gif", "ONE/A.GIF", "ONE/b.gif", "ONE/D.TXT", "TWO/Y.GIF", "TWO/X.GIF"}) {
    dir.WriteFile(name, "");
  }
  MapDrives("D=" + dir.path());
  TransferArea one;
  TransferArea two;
  ASSERT_EQ(FindFirstIn(one, "D:\\ONE\\*.GIF"), 0);
  EXPECT_EQ(RecordName(one), "A.GIF");
  ASSERT_EQ(FindFirstIn(two, "D:\\TWO\\*.GIF"), 0);
  EXPECT_EQ(RecordName(two), "X.GIF");
  ASSERT_EQ(FindNextIn(one), 0);
  EXPECT_EQ(RecordName(one), "B.GIF");
  // A copy of a transfer area goes on from where the original stood.
  TransferArea copy;
  // Taken while the first search stands at B.GIF. The original then runs to its end, yet the copy
  // still finds C.GIF, so the position travels in the bytes of the area and reaching the end does
  // not drop the matches.
  copy.bytes = one.bytes;
  ASSERT_EQ(FindNextIn(two), 0);
  EXPECT_EQ(RecordName(two), "Y.GIF");
  EXPECT_EQ(FindNextIn(two), 18);
  ASSERT_EQ(FindNextIn(one), 0);
  EXPECT_EQ(RecordName(one), "C.GIF");
  EXPECT_EQ(FindNextIn(one), 18);
  EXPECT_EQ(FindNextIn(one), 18) << "and stays at the end";
  ASSERT_EQ(FindNextIn(copy), 0);
  EXPECT_EQ(RecordName(copy), "C.GIF");
}

TEST(DosSearch, FindNextOnAnAreaWithoutSearchStateAnswers18) {
  TempDir dir;
  dir.WriteFile("A.GIF", "");
  // The second file matters: after A.GIF there is still a match to come, so an 18 below means that
  // the state was refused and not that the search had simply ended.
  dir.WriteFile("B.GIF", "");
  MapDrives("D=" + dir.path());
  TransferArea blank;
  EXPECT_EQ(FindNextIn(blank), 18) << "128 blanks";
  TransferArea zeros;
  zeros.bytes.assign(128, '\0');
  EXPECT_EQ(FindNextIn(zeros), 18);
  // Any byte of the state changed: mark, identifier, position, check word.
  for (std::size_t at = 0; at < 16; ++at) {
    SCOPED_TRACE(at);
    TransferArea changed;
    ASSERT_EQ(FindFirstIn(changed, "D:\\*.GIF"), 0);
    // Flipping one bit guarantees a byte different from the one stored, whatever it was. Each
    // round makes a new search, so just one byte is wrong at a time.
    changed.bytes[at] = static_cast<char>(changed.bytes[at] ^ 0x40);
    EXPECT_EQ(FindNextIn(changed), 18);
  }
  TransferArea failed;
  ASSERT_EQ(FindFirstIn(failed, "D:\\*.GIF"), 0);
  EXPECT_EQ(FindFirstIn(failed, "D:\\*.TXT"), 18);
  EXPECT_EQ(FindNextIn(failed), 18) << "a failed find-first leaves no search behind";
}

TEST(DosSearch, TheResultCodes) {
  TempDir dir;
  dir.WriteFile("A.GIF", "");
  dir.MakeDir("SUB");
  MapDrives("D=" + dir.path());
  struct Case {
    const char* spec;
    std::int16_t result;
  };
  // The codes separate three failures: 18 when a wildcard pattern matches nothing in a directory
  // that exists, 2 when a last part without a usable match is a plain or impossible name, 3 when
  // the drive or a directory on the way cannot be reached. A bad character therefore gives 2 in
  // the last part but 3 in an earlier one.
  const std::vector<Case> cases = {
      {"D:\\A.GIF", 0},
      {"d:\\a.gif", 0},
      {"D:A.GIF", 0},
      {"D:\\*.TXT", 18},
      {"D:\\SUB\\*.*", 18},
      {"D:\\NONE.GIF", 2},
      {"D:\\SUB", 2},  // a directory, with attribute 0
      {"D:\\", 2},
      {"D:\\SUB\\", 2},
      {"D:\\A/B.GIF", 2},  // a slash is no separator, and no name holds one
      {"D:\\*.GIF/", 2},
      {"D:\\A+B.GIF", 2},
      {"D:\\SUB\\A|B.GIF", 2},
      {"D:\\NODIR\\*.GIF", 3},
      {"D:\\A.GIF\\*.*", 3},
      {"D:\\..\\*.*", 3},
      {"D:\\\\*.GIF", 3},
      {"Q:\\*.GIF", 3},
      {"D:\\S*\\*.*", 3},  // no directory has a wildcard in its name
      {"D:\\S?B\\A.GIF", 3},
      {"D:\\SU*\\", 3},
      // nor a character that no name may hold
      {"D:\\OR|DER\\*.GIF", 3},
      {"D:\\S/B\\A.GIF", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TransferArea area;
    EXPECT_EQ(FindFirstIn(area, c.spec), c.result);
    if (c.result == 0) {
      EXPECT_EQ(FindNextIn(area), 18);
    }
  }
}

TEST(DosSearch, TheFindRecordDescribesTheFile) {
  TempDir dir;
  dir.WriteFile("plain.gif", std::string(1234, 'x'));
  dir.WriteFile("READONLY.GIF", "r");
  dir.WriteFile(".hidden.gif", "hh");
  dir.WriteFile("OLD.GIF", "");
  dir.WriteFile("LATE.GIF", "");
  dir.MakeDir("SUBDIR");
  ASSERT_EQ(chmod(dir.At("READONLY.GIF").c_str(), 0444), 0);
  SetModified(dir.At("plain.gif"), LocalSeconds(1999, 12, 31, 23, 59, 59));
  SetModified(dir.At("READONLY.GIF"), LocalSeconds(1991, 3, 15, 14, 5, 9));
  SetModified(dir.At(".hidden.gif"), LocalSeconds(2000, 1, 1, 0, 0, 2));
  SetModified(dir.At("OLD.GIF"), LocalSeconds(1975, 6, 1, 12, 0, 0));
  SetModified(dir.At("LATE.GIF"), LocalSeconds(2150, 6, 1, 12, 0, 0));
  SetModified(dir.At("SUBDIR"), LocalSeconds(2020, 2, 29, 8, 30, 0));
  MapDrives("D=" + dir.path());
  struct Case {
    const char* name;
    std::uint8_t attribute;
    std::uint16_t date;
    std::uint16_t time;
    std::uint32_t size;
  };
  // Listed in ascending DOS names, the order in which the loop meets them. A date packs year minus
  // 1980, month and day; a time packs hour, minute and half seconds, so 59 seconds become 29 and 9
  // become 4. Years out of range are clamped: 1975 gives 0x0021, 1 January 1980 at midnight, and
  // 2150 gives 0xFF9F with 0xBF7D, 31 December 2107 at 23:59:58.
  const std::vector<Case> cases = {
      {"HIDDEN~1.GIF", 0x22, (20 << 9) | (1 << 5) | 1, 1, 2},
      {"LATE.GIF", 0x20, 0xFF9F, 0xBF7D, 0},
      {"OLD.GIF", 0x20, 0x0021, 0x0000, 0},
      {"PLAIN.GIF", 0x20, (19 << 9) | (12 << 5) | 31, 0xBF7D, 1234},
      {"READONLY.GIF", 0x01, (11 << 9) | (3 << 5) | 15, (14 << 11) | (5 << 5) | 4, 1},
      {"SUBDIR", 0x10, (40 << 9) | (2 << 5) | 29, (8 << 11) | (30 << 5), 0},
  };
  TransferArea area;
  // A filler that is neither blank nor zero makes a stray write past the record visible.
  area.bytes.assign(128, '\xEE');
  // Attribute 0x12 asks for hidden files (0x02) and directories (0x10) as well. The result is
  // carried through the loop, so the 18 after it proves that there is no seventh entry.
  std::int16_t result = FindFirstIn(area, "D:\\*.*", 0x12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(RecordName(area), c.name);
    EXPECT_EQ(static_cast<std::uint8_t>(area.bytes[21]), c.attribute);
    EXPECT_EQ(Word(area.bytes, 22), c.time);
    EXPECT_EQ(Word(area.bytes, 24), c.date);
    EXPECT_EQ(Long(area.bytes, 26), c.size);
    // The record is 43 bytes long, which leaves 128 - 43 = 85 bytes of the area that neither call
    // may touch.
    EXPECT_EQ(area.bytes.substr(43), std::string(85, '\xEE')) << "nothing past the record";
    result = FindNextIn(area);
  }
  EXPECT_EQ(result, 18);
}

TEST(DosSearch, SizesPast2GiBAreClamped) {
  TempDir dir;
  dir.WriteFile("BIG.GIF", "");
  // Keeping just the low 32 bits of 5000000000 would give 705032704, a believable but wrong size;
  // the clamp gives 2147483647 instead.
  ASSERT_EQ(truncate(dir.At("BIG.GIF").c_str(), 5000000000), 0);  // sparse
  MapDrives("D=" + dir.path());
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\BIG.GIF"), 0);
  EXPECT_EQ(Long(area.bytes, 26), 0x7FFFFFFFu);
}

TEST(DosSearch, AttributeZeroFindsOnlyRegularFilesAndLinksToThem) {
  TempDir dir;
  dir.WriteFile("FILE.GIF", "f");
  dir.WriteFile(".DOT.GIF", "hidden");
  dir.MakeDir("DIR.GIF");
  dir.MakeDir(".HIDDIR");
  ASSERT_EQ(mkfifo(dir.At("FIFO.GIF").c_str(), 0644), 0);
  ASSERT_EQ(symlink("FILE.GIF", dir.At("LINK.GIF").c_str()), 0);
  ASSERT_EQ(symlink("DIR.GIF", dir.At("DIRLINK.GIF").c_str()), 0);
  ASSERT_EQ(symlink("MISSING", dir.At("DANGLING.GIF").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.At("SOCKET.GIF");
  // Strictly less, because the terminating NUL needs a place too and strcpy checks no length. A
  // long temporary path fails here instead of overrunning the address.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding is what creates the socket's entry in the directory.
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  MapDrives("D=" + dir.path());
  struct Case {
    std::int16_t attribute;
    std::vector<std::string> names;
  };
  // Bits 0x01 and 0x04 add nothing to the result, 0x02 adds dot files and 0x10 adds directories
  // and links to them. A dot directory needs both, so HIDDIR~1 shows up under 0x12 alone. The
  // FIFO, the socket and the dangling link appear in no row.
  const std::vector<Case> cases = {
      {0x00, {"FILE.GIF", "LINK.GIF"}},
      {0x01, {"FILE.GIF", "LINK.GIF"}},
      {0x04, {"FILE.GIF", "LINK.GIF"}},
      {0x02, {"DOT~1.GIF", "FILE.GIF", "LINK.GIF"}},
      {0x10, {"DIR.GIF", "DIRLINK.GIF", "FILE.GIF", "LINK.GIF"}},
      {0x12, {"DIR.GIF", "DIRLINK.GIF", "DOT~1.GIF", "FILE.GIF", "HIDDIR~1", "LINK.GIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    EXPECT_EQ(SearchNames("D:\\*.*", c.attribute), c.names);
  }
  EXPECT_EQ(SearchNames("D:\\FIFO.GIF", 0x16), std::vector<std::string>{});
  EXPECT_EQ(SearchNames("D:\\LINK.GIF"), std::vector<std::string>{"LINK.GIF"});
  close(sock);
}

// The list of matches is fixed by find-first, but each is checked again when its turn comes: the
// deleted B.GIF is passed over, and the new BB.GIF is never considered although it sorts before
// C.GIF.
TEST(DosSearch, FindNextSkipsAMatchThatWentAway) {
  TempDir dir;
  for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) dir.WriteFile(name, "");
  MapDrives("D=" + dir.path());
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\*.GIF"), 0);
  EXPECT_EQ(RecordName(area), "A.GIF");
  ASSERT_EQ(unlink(dir.At("B.GIF").c_str()), 0);  // another process deletes it
  dir.WriteFile("BB.GIF", "");                    // and adds one: not in this search
  ASSERT_EQ(FindNextIn(area), 0);
  EXPECT_EQ(RecordName(area), "C.GIF");
  EXPECT_EQ(FindNextIn(area), 18);
}

TEST(DosSearch, TheLeastRecentlyUsedSnapshotIsLetGoFirst) {
  TempDir dir;
  dir.WriteFile("A.GIF", "");
  dir.WriteFile("B.GIF", "");
  MapDrives("D=" + dir.path());
  // One area more than there are snapshots, so that the last find-first has to push one out.
  std::vector<TransferArea> areas(kMaxSnapshots + 1);
  for (std::size_t i = 0; i < kMaxSnapshots; ++i) ASSERT_EQ(FindFirstIn(areas[i], "D:\\*.GIF"), 0);
  // The first search is used again, so the second is now the oldest.
  ASSERT_EQ(FindNextIn(areas[0]), 0);
  EXPECT_EQ(RecordName(areas[0]), "B.GIF");
  ASSERT_EQ(FindFirstIn(areas[kMaxSnapshots], "D:\\*.GIF"), 0);
  // This area stood at A.GIF, so B.GIF would have followed had its snapshot still been there.
  EXPECT_EQ(FindNextIn(areas[1]), 18) << "let go";
  EXPECT_EQ(FindNextIn(areas[0]), 18) << "at its end";
  // The remaining searches, the newest included, still go on, so making room cost one snapshot and
  // no more.
  for (std::size_t i = 2; i <= kMaxSnapshots; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(FindNextIn(areas[i]), 0);
    EXPECT_EQ(RecordName(areas[i]), "B.GIF");
  }
}

TEST(DosSearch, ATransferAreaOrSpecThatIsNotRegisteredFails) {
  TempDir dir;
  dir.WriteFile("A.GIF", "");
  MapDrives("D=" + dir.path());
  // Sets the registers by hand, since this test needs offsets that belong to no registered buffer.
  // Function 1Ah sets the transfer area that the later 4Eh and 4Fh calls use, so the order of the
  // calls below matters.
  auto call = [](std::int16_t ax, std::int16_t dx) {
    std::int16_t interrupt = 0x21;
    DosRegisters in{};
    in.ax = ax;
    in.ds = DataSegment();
    in.dx = dx;
    DosRegisters out{};
    CallInterrupt(interrupt, in, out);
    return out.ax;
  };
  // The NUL is appended explicitly so that it counts in size() and lies inside the registered
  // buffer.
  std::string spec = std::string("D:\\A.GIF") + '\0';
  RegisteredBuffer specAddress(spec.data(), spec.size());

  std::string small(42, '\xEE');  // one byte short of a find record
  RegisteredBuffer smallArea(small.data(), small.size());
  call(0x1A00, smallArea.offset());
  EXPECT_EQ(call(0x4E00, specAddress.offset()), 18);
  // An area that is too small is left untouched, not filled as far as it goes.
  EXPECT_EQ(small, std::string(42, '\xEE'));
  EXPECT_EQ(call(0x4F00, 0), 18);

  call(0x1A00, 0x7FF0);  // nothing registered there
  EXPECT_EQ(call(0x4E00, specAddress.offset()), 18);

  std::string area(128, ' ');
  RegisteredBuffer areaAddress(area.data(), area.size());
  call(0x1A00, areaAddress.offset());
  EXPECT_EQ(call(0x4E00, specAddress.offset()), 0);
  // The string's own terminator lies past size(), hence outside the registered range. The transfer
  // area is good by now, so the 3 comes from the spec.
  std::string unended = "D:\\A.GIF";  // no NUL within its buffer
  RegisteredBuffer unendedAddress(unended.data(), unended.size());
  EXPECT_EQ(call(0x4E00, unendedAddress.offset()), 3);
  EXPECT_EQ(call(0x4E00, 0x7FF0), 3);
}

// Memory running out anywhere inside a find-first (reading the directory,
// naming its entries, sorting the matches) is the answer 8, never an
// exception for the caller, and leaves the view as sound as before: the
// next search, with memory again, finds every file. Each round lets one
// more allocation succeed, from the first on, until the search needs no
// more; half the rounds start from a table read before the directory
// changed.
TEST(DosSearch, ASearchWithoutMemoryAnswersEightAndLeavesTheViewSound) {
  TempDir dir;
  dir.MakeDir("PICS");
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    const std::string number = std::to_string(10 + i);
    // Half the names need an alias and half already fit 8.3, so both ways of naming an entry run
    // under failing allocations; 24 of each make the 48 expected below.
    dir.WriteFile("PICS/holiday-photo-" + number + ".gif", "");
    dir.WriteFile("PICS/P" + number + ".GIF", "");
  }
  MapDrives("D=" + dir.path());
  const std::vector<std::string> before = SearchNames("D:\\PICS\\*.GIF");
  ASSERT_EQ(before.size(), 48u);
  std::vector<std::string> after = before;
  after.push_back("ZZ.GIF");
  // Built before the allowance starts, so that its own allocation is not counted against the
  // search.
  const Bytes spec = "D:\\PICS\\*.GIF";
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "the table read, then the directory changed" : "the directory not read yet");
    long allowed = 0;
    for (;; ++allowed) {
      SCOPED_TRACE(allowed);
      // Mapping again makes the view forget the directory, which the search at the end of the
      // previous round had read.
      MapDrives("D=" + dir.path());
      if (changed) {
        ASSERT_EQ(SearchNames("D:\\PICS\\*.GIF"), before);
        dir.WriteFile("PICS/ZZ.GIF", "");
        // Adding the round number gives the directory a different time in each round, so the
        // change is noticed however coarse the clock.
        SetModified(dir.At("PICS"), LocalSeconds(2001, 2, 3, 4, 5, 6) + allowed);
      }
      char record[128] = {};
      std::uint16_t result = 0;
      bool escaped = false;
      const std::string hint = StandardErrorOf([&] {
        FailAllocationsAfter(allowed);
        try {
          result = SearchFirst(record, spec, 0).code;
        } catch (const std::bad_alloc&) {
          // Only a flag is set here, because reporting a failure needs memory itself; the
          // assertion waits until allocations work again.
          escaped = true;
        }
        StopFailingAllocations();
      });
      ASSERT_FALSE(escaped) << "out of memory escaped the search";
      if (result == 0) break;
      ASSERT_EQ(result, 8);
      EXPECT_EQ(hint, "pruvo: not enough memory to search D:\\PICS\\*.GIF; the search stops here\n");
      EXPECT_EQ(SearchNext(record).code, 18) << "no search was made";
      ASSERT_EQ(SearchNames("D:\\PICS\\*.GIF"), changed ? after : before);
      if (changed) {
        // Restores the 48 files that the next round expects to read first.
        ASSERT_EQ(unlink(dir.At("PICS/ZZ.GIF").c_str()), 0);
      }
    }
    // Had the failing allocations not taken effect, the first round would have succeeded with 0
    // allowed and tested nothing.
    EXPECT_GT(allowed, 10) << "the search needs memory at all";
    if (changed) {
      // The successful round leaves the loop before its own clean-up, so the extra file is removed
      // here.
      ASSERT_EQ(unlink(dir.At("PICS/ZZ.GIF").c_str()), 0);
    }
  }
}

}  // namespace
