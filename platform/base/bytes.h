// Byte strings: the program's texts.
//
// A text is a run of 8-bit characters of any value, NUL included, with its
// length; std::string carries it. Positions count from 1, a search that finds
// nothing gives 0, and every comparison is an exact byte comparison. Asking a
// search or substring to start below position 1, or for a negative length,
// raises run-time error 5; a substring that starts past the end is empty.
//
// Every routine here that makes a text first asks the text store for its room
// (ReserveTextStore), so that an exhausted store raises error 14 the way the
// program expects, never an unhandled allocation failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/text_store.h"

using Bytes = std::string;

// What ReserveTextStore does when the room is to be asked of the store.
void AskTextStoreForRoom(Bytes& text, std::size_t size);

// Gives `text` room for `size` bytes, its content unchanged, so that making a
// text of up to that size in it allocates nothing more. Raises run-time error
// 14, `text` unchanged, when the store for texts cannot give the room: a real
// allocation failure, or a smaller store that a test put in its place
// (platform/base/text_store.h).
inline void ReserveTextStore(Bytes& text, std::size_t size) {
  // Room the text already has is given at once (every report line's texts
  // ask for it), unless a test's store is to be asked.
  if (size <= text.capacity() && TextStoreCheck == nullptr) return;
  AskTextStoreForRoom(text, size);
}

// Position of the first occurrence of `find` in `text` at or after `start`;
// 0 when there is none. An empty `find` is found at `start` when `start` lies
// within `text`. Raises 5 when `start` is below 1.
int Instr(int start, std::string_view text, std::string_view find);

// `length` characters of `text` from position `start`, fewer when the text
// ends first; empty when `start` lies past the end. Raises 5 when `start` is
// below 1 or `length` is negative.
Bytes Mid(const Bytes& text, int start, int length);

// Mid(text, start, length) made in `out` (not `text` itself), in the room it
// already has when that is enough.
void MidInto(Bytes& out, const Bytes& text, int start, int length);

// The rest of `text` from position `start`. Raises 5 when `start` is below 1.
Bytes Mid(const Bytes& text, int start);

// The first `length` characters of `text`. Raises 5 for a negative length.
Bytes Left(const Bytes& text, int length);

// A new text with the bytes of `text`.
Bytes CopyText(const Bytes& text);

// `text` followed by `tail`, as a new text.
Bytes Concat(const Bytes& text, const Bytes& tail);

// Concat made in `out`, whose room is used again: the text store is asked
// as for a new text, so running out of it raises 14 all the same. `out`
// must be neither `text` nor `tail`.
void ConcatInto(Bytes& out, const Bytes& text, const Bytes& tail);

// `count` copies of `character`. Raises 5 for a negative count.
Bytes Repeat(int count, char character);

// The letters a to z turned into A to Z; every other byte unchanged.
Bytes UpperAscii(const Bytes& text);

// One byte as UpperAscii makes it: a to z upper-cased, every other byte as
// it is (DOS folds no letter beyond ASCII).
constexpr char UpperAsciiByte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// A to Z or a to z.
constexpr bool IsAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// `value` as decimal digits: no sign, no blanks, no leading zeros.
Bytes UnsignedDecimal(std::uint32_t value);

// The same digits, written at the end of `room` and seen there.
std::string_view DecimalDigits(std::uint32_t value, char (&room)[10]);

// Whether the C1 controls (U+0080 to U+009F, encoded C2 80 to C2 9F) count
// as characters: a name takes them as any character, a terminal would obey
// them.
enum class C1Controls { Characters, NotCharacters };

// The length of the well-formed UTF-8 sequence at `at` in `text`, or 0 when
// the byte there begins none: overlong forms, surrogates, values past
// 10FFFFh and sequences cut short by the end of the text begin none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at, C1Controls c1);
