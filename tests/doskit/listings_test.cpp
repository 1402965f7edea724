/*
 * Runs ListNames and ListNumbers against real files on a mapped drive D: and checks what they
 * append to the caller's array, how they move the count and which errors they raise. The count on
 * entry is the number of elements taken as filled, so a listing writes from the element after it.
 * Both routines switch the DOS transfer area to a buffer of their own and leave it there, so a
 * caller with a search in progress must set its own area again before continuing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doskit/doskit.h"
#include "platform/base/run_time_error.h"
#include "platform/int21/address_space.h"
#include "tests/doskit/mapped_drive.h"

namespace {

// No file name used in these tests yields this number, so an element that still holds it was not
// written.
constexpr std::int16_t kUntouched = -999;

class ListingsTest : public MappedDriveTest {
 protected:
  // Creates one-byte files in the root of the mapped drive, or in `directory`, which is made
  // first. The order of `names` does not matter to the listings, which follow the order of the
  // search.
  void Files(const std::vector<std::string>& names, const std::string& directory = "") {
    if (!directory.empty()) drive.MakeDir(directory);
    for (const auto& name : names) {
      drive.WriteFile(directory.empty() ? name : directory + "/" + name, "x");
    }
  }

  // Both bounds are inclusive: Numbers(0, 9) has ten elements. The filling makes unwritten
  // elements show up in a comparison of the whole array.
  static BasicArray<std::int16_t> Numbers(int lower, int upper) {
    BasicArray<std::int16_t> array(lower, upper);
    for (auto& element : array.elements) element = kUntouched;
    return array;
  }

  static BasicArray<Bytes> Names(int lower, int upper) {
    BasicArray<Bytes> array(lower, upper);
    for (auto& element : array.elements) element = "old";
    return array;
  }

  // The 128 bytes of the transfer area that DOS now writes into.
  static Bytes CurrentTransferArea() {
    std::int16_t segment = 0;
    std::int16_t offset = 0;
    GetDta(segment, offset);
    // A helper that returns a value cannot use ASSERT_NE, so a null address is recorded as a
    // failure and an empty result is handed back instead of reading through it.
    const char* bytes = ResolveAddress(segment, offset, 128);
    EXPECT_NE(bytes, nullptr);
    return bytes == nullptr ? Bytes() : Bytes(bytes, 128);
  }
};

TEST_F(ListingsTest, CountZeroFillsFromElementOneWhateverTheLowerBound) {
  Files({"A.GIF", "B.GIF", "C.GIF"});
  // With lower bound -3, elements -3 to 0 must stay "old" and the three names still go to 1, 2 and
  // 3. The count, not the lower bound, picks the element.
  for (const int lower : {0, 1, -3}) {
    SCOPED_TRACE(lower);
    BasicArray<Bytes> array = Names(lower, 5);
    std::int16_t count = 0;
    ListNames(array, count, "D:\\*.GIF");
    EXPECT_EQ(count, 3);
    for (int index = lower; index <= 5; ++index) {
      SCOPED_TRACE(index);
      const char* expected = index == 1 ? "A.GIF" : index == 2 ? "B.GIF" : index == 3 ? "C.GIF" : "old";
      EXPECT_EQ(array.At(index), expected);
    }
  }
}

TEST_F(ListingsTest, CountFiveOnEntryFillsElementsSixAndSeven) {
  Files({"1.GIF", "2.GIF"});
  BasicArray<std::int16_t> numbers = Numbers(0, 9);
  std::int16_t count = 5;
  ListNumbers(numbers, count, "D:\\*.GIF");
  EXPECT_EQ(count, 7);
  // The lower bound is 0, so position and element number agree here: the values stand in elements
  // 6 and 7. The names array below starts at 1, which puts the same elements one position earlier.
  const std::vector<std::int16_t> expected = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
                                              kUntouched, 1,          2,          kUntouched, kUntouched};
  EXPECT_EQ(numbers.elements, expected);

  BasicArray<Bytes> names = Names(1, 7);
  count = 5;
  ListNames(names, count, "D:\\*.GIF");
  EXPECT_EQ(count, 7);
  EXPECT_EQ(names.elements, (std::vector<Bytes>{"old", "old", "old", "old", "old", "1.GIF", "2.GIF"}));
}

TEST_F(ListingsTest, NoMatchLeavesCountAndArrayAndKeepsTheRoutinesBuffer) {
  Files({"A.TXT"});
  CallerBuffer own;
  own.MakeTransferArea();
  // Three ways to find nothing: no file that matches, a directory that does not exist and a drive
  // that is not mapped. None of them raises an error.
  for (const char* spec : {"D:\\*.GIF", "D:\\NOWHERE\\*.*", "Q:\\*.*"}) {
    SCOPED_TRACE(spec);
    BasicArray<std::int16_t> numbers = Numbers(1, 3);
    std::int16_t count = 2;
    ListNumbers(numbers, count, spec);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(numbers.elements, std::vector<std::int16_t>(3, kUntouched));

    BasicArray<Bytes> names = Names(1, 3);
    ListNames(names, count, spec);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names.elements, std::vector<Bytes>(3, "old"));

    std::int16_t segment = 0;
    std::int16_t offset = 0;
    GetDta(segment, offset);
    EXPECT_EQ(segment, DataSegment());
    // The switch of the transfer area happens even when nothing matches, so the caller's buffer is
    // no longer the current one.
    EXPECT_NE(offset, own.address.offset());
    // No record was written: DOS may keep search state in the first 21
    // bytes, but the rest stands as the listing blanked it.
    EXPECT_EQ(CurrentTransferArea().substr(21), Bytes(107, ' '));
  }
}

TEST_F(ListingsTest, NumbersComeInTheOrderOfTheSearch) {
  // The search delivers ascending DOS names: 12.GIF < 7.GIF < README.TXT.
  Files({"7.GIF", "12.GIF", "README.TXT"});
  // Names are compared as text, so 12 comes before 7, and README.TXT still takes an element, with
  // the value 0.
  BasicArray<std::int16_t> numbers = Numbers(1, 3);
  std::int16_t count = 0;
  ListNumbers(numbers, count, "D:\\*.*");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(numbers.elements, (std::vector<std::int16_t>{12, 7, 0}));
}

TEST_F(ListingsTest, NumbersRoundHalfToEven) {
  Files({"2.5", "3.5", "-2.5", "1E3.GIF", "&HFFFF.GIF"});
  BasicArray<std::int16_t> numbers = Numbers(1, 5);
  std::int16_t count = 0;
  ListNumbers(numbers, count, "D:\\*.*");
  ASSERT_EQ(count, 5);
  // In DOS-name order: &HFFFF.GIF, -2.5, 1E3.GIF, 2.5, 3.5.
  EXPECT_EQ(numbers.elements, (std::vector<std::int16_t>{-1, -2, 1000, 2, 4}));
}

TEST_F(ListingsTest, AValueOutsideSixteenBitsRaisesSixAfterTheCountWasRaised) {
  Files({"1.GIF", "40000.GIF", "5.GIF"});
  BasicArray<std::int16_t> numbers = Numbers(1, 3);
  std::int16_t count = 0;
  EXPECT_EQ(ErrorOf([&] { ListNumbers(numbers, count, "D:\\*.GIF"); }), kErrOverflow);
  // The count goes up before the name is converted. The second file thus leaves the count at 2
  // with element 2 unwritten, and the search never gets to 5.GIF.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(numbers.elements, (std::vector<std::int16_t>{1, kUntouched, kUntouched}));
}

TEST_F(ListingsTest, AFullEightPlusThreeNameKeepsAllTwelveCharacters) {
  Files({"ABCDEFGH.GIF"});
  BasicArray<Bytes> names = Names(1, 1);
  std::int16_t count = 0;
  ListNames(names, count, "D:\\*.*");
  EXPECT_EQ(count, 1);
  // Twelve characters and the closing NUL fill the 13 bytes of the record's name field, so this is
  // the longest name it can hold.
  EXPECT_EQ(names.At(1), "ABCDEFGH.GIF");
}

TEST_F(ListingsTest, AnArrayTooSmallRaisesNineAndWritesNothingPastIt) {
  Files({"1.GIF", "2.GIF", "3.GIF"});
  BasicArray<std::int16_t> numbers = Numbers(0, 2);
  std::int16_t count = 0;
  EXPECT_EQ(ErrorOf([&] { ListNumbers(numbers, count, "D:\\*.GIF"); }), kErrSubscriptOutOfRange);
  // The third match raises the count to 3 before element 3 turns out not to exist. After this
  // error the count is one more than the last element written.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(numbers.elements, (std::vector<std::int16_t>{kUntouched, 1, 2}));

  BasicArray<Bytes> names = Names(1, 1);
  count = 0;
  EXPECT_EQ(ErrorOf([&] { ListNames(names, count, "D:\\*.GIF"); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names.elements, std::vector<Bytes>{"1.GIF"});
}

TEST_F(ListingsTest, ACountThatWouldPass32767RaisesSix) {
  Files({"1.GIF"});
  BasicArray<Bytes> names = Names(1, 1);
  std::int16_t count = 32767;
  // Raising the count fails before any element is chosen, so the error is overflow, not the
  // subscript error, and the count keeps its value.
  EXPECT_EQ(ErrorOf([&] { ListNames(names, count, "D:\\*.GIF"); }), kErrOverflow);
  EXPECT_EQ(count, 32767);
  EXPECT_EQ(names.elements, std::vector<Bytes>{"old"});
}

TEST_F(ListingsTest, TheTransferAreaIsLeftAtTheRoutinesOwnBlankedBuffer) {
  Files({"A.GIF", "B.GIF"});
  CallerBuffer own;
  own.MakeTransferArea();
  BasicArray<Bytes> names = Names(1, 2);
  std::int16_t count = 0;
  ListNames(names, count, "D:\\*.GIF");

  std::int16_t segment = 0;
  std::int16_t offset = 0;
  GetDta(segment, offset);
  EXPECT_EQ(segment, DataSegment());
  EXPECT_NE(offset, own.address.offset());
  EXPECT_EQ(own.bytes, Bytes(128, ' '));  // the caller's buffer saw no search
  Bytes area = CurrentTransferArea();
  Bytes name;
  GetDtaName(area, name);
  EXPECT_EQ(name, "B.GIF");  // the record of the last match
  // The name field starts at offset 30 and takes 13 bytes, so the record ends at 43 and the other
  // 85 of the 128 bytes must still be blank.
  EXPECT_EQ(area.substr(43), Bytes(85, ' '));

  // Whatever stands in the buffer is blanked at the next call; the other
  // routine has a buffer of its own.
  char* bytes = ResolveAddress(segment, offset, 128);
  ASSERT_NE(bytes, nullptr);
  // Writes straight into the routine's live buffer, past the record, where the search itself puts
  // nothing. Only a fresh blanking by the next call can remove these bytes.
  std::fill(bytes + 43, bytes + 128, 'z');
  count = 0;
  ListNames(names, count, "D:\\A.GIF");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CurrentTransferArea().substr(43), Bytes(85, ' '));

  BasicArray<std::int16_t> numbers = Numbers(1, 2);
  count = 0;
  ListNumbers(numbers, count, "D:\\*.GIF");
  // Kept apart from `offset`, which still holds the address of the ListNames buffer for the
  // comparison below.
  std::int16_t numbersOffset = 0;
  GetDta(segment, numbersOffset);
  EXPECT_NE(numbersOffset, offset);
  EXPECT_NE(numbersOffset, own.address.offset());
}

TEST_F(ListingsTest, TheCallersOwnSearchContinuesAfterAListing) {
  Files({"A.GIF", "B.GIF", "C.GIF"});
  Files({"X.GIF", "Y.GIF", "Z.GIF"}, "OTHER");
  CallerBuffer own;
  own.MakeTransferArea();
  std::int16_t result = -1;
  const std::int16_t attribute = 0;
  // The length of 9 takes in the closing NUL, which a plain literal would lose on conversion.
  FindFirst(result, Bytes("D:\\*.GIF\0", 9), attribute);
  ASSERT_EQ(result, 0);
  Bytes name;
  GetDtaName(own.bytes, name);
  EXPECT_EQ(name, "A.GIF");

  // The first pass resumes after A.GIF and the second after B.GIF, so the search has to survive
  // listings more than once. One listing reads another directory, the other the very files that
  // the search is walking through.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Taken before the listings run, as the search keeps its place in this buffer between calls.
    const Bytes searchState = own.bytes;
    BasicArray<Bytes> names = Names(1, 3);
    BasicArray<std::int16_t> numbers = Numbers(1, 3);
    std::int16_t count = 0;
    ListNames(names, count, "D:\\OTHER\\*.GIF");
    EXPECT_EQ(names.elements, (std::vector<Bytes>{"X.GIF", "Y.GIF", "Z.GIF"}));
    count = 0;
    ListNumbers(numbers, count, "D:\\*.GIF");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(own.bytes, searchState);  // the listings never wrote into it

    // The listings left the transfer area at their own buffer. Without this call FindNext would
    // carry on from the listing's record instead of the caller's.
    own.MakeTransferArea();
    FindNext(result);
    ASSERT_EQ(result, 0);
    GetDtaName(own.bytes, name);
    EXPECT_EQ(name, pass == 0 ? "B.GIF" : "C.GIF");
  }
  // C.GIF was the last match, so one more call finds nothing and reports it through `result`.
  FindNext(result);
  EXPECT_EQ(result, 18);
}

}  // namespace
