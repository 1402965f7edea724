/*
 * Makes, searches and cuts byte texts, and measures UTF-8 sequences. Routines that return a new
 * text pass its final size to MakeText, which gets the room through ReserveTextStore before a
 * callback fills it, while MidInto and ConcatInto ask the same way for room in the caller's text.
 * Positions from 1 become offsets from 0 only after the arguments are checked, because a negative
 * number cast to std::size_t would turn into a huge one.
 */
#include "platform/base/bytes.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/base/run_time_error.h"
#include "platform/base/text_store.h"

// The check comes before the capacity test, so a test's store limit also applies to a text that
// already has the room.
void AskTextStoreForRoom(Bytes& text, std::size_t size) {
  if (TextStoreCheck != nullptr) TextStoreCheck(size);
  if (size <= text.capacity()) return;
  try {
    // A reserve that throws leaves the text as it was, which keeps the promise that `text` is
    // unchanged when 14 is raised.
    text.reserve(size);
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error past the largest text
    RaiseError(kErrOutOfStringSpace);
  }
}

namespace {

// Builds a text in the room the store gave for it.
template <typename Build>
Bytes MakeText(std::size_t size, Build build) {
  // `build` must add no more than `size` bytes: a longer result would allocate again outside the
  // try block that turns a failed allocation into error 14.
  Bytes result;
  ReserveTextStore(result, size);
  build(result);
  return result;
}

}  // namespace

int Instr(int start, std::string_view text, std::string_view find) {
  if (start < 1) {
    RaiseError(kErrIllegalFunctionCall);
  }
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) {
    return 0;
  }
  // Tested after the end of the text, so an empty `find` in an empty text gives 0. The code below
  // needs at least one byte, for front() and for size() - 1.
  if (find.empty()) {
    return start;
  }
  // memchr to each candidate first byte, then the rest compared in place.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const std::size_t rest = find.size() - 1;
  const char first = find.front();
  const char* at = begin + from;
  // Goes on only while a whole `find` still fits, and memchr looks only at bytes where a match
  // could begin. With "ABCAB", "AB" and start 2, four bytes are left and three are searched; the A
  // at offset 3 matches and the result is 4.
  while (static_cast<std::size_t>(end - at) > rest) {
    at = static_cast<const char*>(std::memchr(at, first, static_cast<std::size_t>(end - at) - rest));
    if (at == nullptr) {
      return 0;
    }
    std::size_t same = 0;
    while (same < rest && at[same + 1] == find[same + 1]) {
      ++same;
    }
    if (same == rest) {
      return static_cast<int>(at - begin) + 1;
    }
    // One byte on, not past the bytes that matched, since occurrences may overlap: "AAB" in "AAAB"
    // fails at offset 0 and is found at offset 1, giving 2.
    ++at;
  }
  return 0;
}

Bytes Mid(const Bytes& text, int start, int length) {
  if (start < 1 || length < 0) {
    RaiseError(kErrIllegalFunctionCall);
  }
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) {
    return MakeText(0, [](Bytes&) {});
  }
  // Measured against what is left, so start + length is never added and cannot overflow.
  // Mid("ABCDE", 4, 9) has two bytes left and gives "DE".
  const auto count = std::min(static_cast<std::size_t>(length), text.size() - from);
  return MakeText(count, [&](Bytes& out) { out.append(text, from, count); });
}

void MidInto(Bytes& out, const Bytes& text, int start, int length) {
  if (start < 1 || length < 0) {
    RaiseError(kErrIllegalFunctionCall);
  }
  const auto from = static_cast<std::size_t>(start - 1);
  const std::size_t count =
      from >= text.size() ? 0 : std::min(static_cast<std::size_t>(length), text.size() - from);
  // Asked before `out` is emptied, so that when error 14 is raised its old content is still there.
  ReserveTextStore(out, count);
  // Emptied and appended to: the copy alone, without an assignment's care
  // for bytes that overlap the text's own, which `out` never is.
  out.clear();
  out.append(text.data() + from, count);
}

Bytes Mid(const Bytes& text, int start) {
  if (start < 1) {
    RaiseError(kErrIllegalFunctionCall);
  }
  const auto from = static_cast<std::size_t>(start - 1);
  const auto count = from >= text.size() ? 0 : text.size() - from;
  return MakeText(count, [&](Bytes& out) {
    // The guard is needed for a start beyond the end: append throws std::out_of_range for an
    // offset greater than the size, even when it would copy nothing.
    if (count > 0) out.append(text, from, count);
  });
}

Bytes Left(const Bytes& text, int length) {
  if (length < 0) {
    RaiseError(kErrIllegalFunctionCall);
  }
  const auto count = std::min(static_cast<std::size_t>(length), text.size());
  return MakeText(count, [&](Bytes& out) { out.append(text, 0, count); });
}

Bytes CopyText(const Bytes& text) {
  return MakeText(text.size(), [&](Bytes& out) { out.append(text); });
}

Bytes Concat(const Bytes& text, const Bytes& tail) {
  return MakeText(text.size() + tail.size(), [&](Bytes& out) {
    out.append(text);
    out.append(tail);
  });
}

// The old content of `out` goes at the assign, before `tail` is read; this is why `out` may not be
// `tail`.
void ConcatInto(Bytes& out, const Bytes& text, const Bytes& tail) {
  ReserveTextStore(out, text.size() + tail.size());
  out.assign(text);
  out.append(tail);
}

Bytes Repeat(int count, char character) {
  if (count < 0) {
    RaiseError(kErrIllegalFunctionCall);
  }
  return MakeText(static_cast<std::size_t>(count),
                  [&](Bytes& out) { out.append(static_cast<std::size_t>(count), character); });
}

Bytes UpperAscii(const Bytes& text) {
  return MakeText(text.size(), [&](Bytes& out) {
    for (const char c : text) {
      out.push_back(UpperAsciiByte(c));
    }
  });
}

// Fills `room` from its end, so the result points into `room` and lives only as long as it does.
// 305 puts 5, 0 and 3 at offsets 9, 8 and 7. Ten bytes hold the largest value, 4294967295, and the
// do-while gives "0" for zero.
std::string_view DecimalDigits(std::uint32_t value, char (&room)[10]) {
  std::size_t start = sizeof room;
  do {
    room[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(room + start, sizeof room - start);
}

Bytes UnsignedDecimal(std::uint32_t value) {
  char room[10];
  const std::string_view digits = DecimalDigits(value, room);
  return MakeText(digits.size(), [&](Bytes& out) { out.append(digits); });
}

// `at` must lie within `text`, as the lead byte is read unchecked; later bytes are checked against
// the end first. An ASCII byte also gives 0, so 0 alone does not mean malformed text.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at, C1Controls c1) {
  const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[at + offset]); };
  const auto continuation = [&](std::size_t offset, unsigned char low, unsigned char high) {
    return at + offset < text.size() && byte(offset) >= low && byte(offset) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) {
    const unsigned char low = lead == 0xC2 && c1 == C1Controls::NotCharacters ? 0xA0 : 0x80;
    return continuation(1, low, 0xBF) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    // A second byte below A0 after E0 would be overlong, and one above 9F after ED a surrogate: ED
    // A0 80 would be D800h.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 followed by less than 90 would be overlong; F4 8F BF BF is 10FFFFh, the last code point.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}
