#include "scan/placeholder_line.h"

#include <algorithm>

#include "scan/program_state.h"

namespace {

// Room for `size` bytes in `text`, at least doubling it when it grows, so
// that a line growing by one replacement after another is copied O(1) times
// a byte.
void MakeRoom(Bytes& text, std::size_t size) {
  if (text.capacity() < size) text.reserve(std::max(size, 2 * text.capacity()));
}

// The byte just before the one the pass looks at next; false at the line's
// start.
bool ByteBefore(char& byte) {
  if (LineEdit.restFrom > LineEdit.copiedFrom) {
    byte = ReportLine[LineEdit.restFrom - 1];
    return true;
  }
  if (LineEdit.done.empty()) return false;
  byte = LineEdit.done.back();
  return true;
}

// Whether the byte before and `next` make the placeholder.
bool MeetsBefore(std::string_view placeholder, char next) {
  char before = 0;
  return LineEdit.joinsBefore && next == placeholder[1] && ByteBefore(before) && before == placeholder[0];
}

// The position of the byte before the one looked at next, from 1.
int PositionBefore() {
  return static_cast<int>(LineEdit.done.size() + (LineEdit.restFrom - LineEdit.copiedFrom));
}

}  // namespace

void StartLineEdit() {
  LineEdit.done.clear();
  LineEdit.ahead.clear();
  LineEdit.copiedFrom = 0;
  LineEdit.restFrom = 0;
  LineEdit.size = ReportLine.size();
  LineEdit.edited = false;
  LineEdit.joinsBefore = true;
}

int FindInLineEdit(std::string_view placeholder) {
  // Inserted text first, byte by byte: it is short, and `done` has room for
  // the whole line.
  while (!LineEdit.ahead.empty()) {
    const char next = LineEdit.ahead.back();
    if (MeetsBefore(placeholder, next)) return PositionBefore();
    LineEdit.done.push_back(next);
    LineEdit.ahead.pop_back();
    LineEdit.joinsBefore = true;
  }
  if (LineEdit.restFrom >= ReportLine.size()) return 0;
  if (MeetsBefore(placeholder, ReportLine[LineEdit.restFrom])) return PositionBefore();
  const int found = Instr(static_cast<int>(LineEdit.restFrom) + 1, ReportLine, placeholder);
  if (found == 0) return 0;
  // The pass stands at the placeholder's second byte; its "$" is the byte
  // before.
  LineEdit.restFrom = static_cast<std::size_t>(found);
  LineEdit.joinsBefore = true;
  return PositionBefore();
}

void ReplaceInLineEdit(std::string_view replacement, InsertedText inserted) {
  constexpr std::size_t kPlaceholderLength = 2;
  const std::size_t newSize = LineEdit.size - kPlaceholderLength + replacement.size();
  ReserveTextStore(newSize);
  // All the room first: a failure leaves the line as it was.
  MakeRoom(LineEdit.done, newSize);
  if (inserted == InsertedText::SearchedAgain) MakeRoom(LineEdit.ahead, LineEdit.ahead.size() + replacement.size());

  Bytes& done = LineEdit.done;
  done.append(ReportLine, LineEdit.copiedFrom, LineEdit.restFrom - LineEdit.copiedFrom);
  done.pop_back();  // the placeholder's "$"
  if (LineEdit.ahead.empty()) {
    ++LineEdit.restFrom;  // its letter
  } else {
    LineEdit.ahead.pop_back();
  }
  LineEdit.copiedFrom = LineEdit.restFrom;
  if (inserted == InsertedText::SearchedAgain) {
    LineEdit.ahead.append(replacement.rbegin(), replacement.rend());
    LineEdit.joinsBefore = true;
  } else {
    done.append(replacement);
    LineEdit.joinsBefore = false;
  }
  LineEdit.size = newSize;
  LineEdit.edited = true;
}

void FinishLineEdit() {
  if (!LineEdit.edited) return;
  Bytes& done = LineEdit.done;
  done.append(ReportLine, LineEdit.copiedFrom, LineEdit.restFrom - LineEdit.copiedFrom);
  done.append(LineEdit.ahead.rbegin(), LineEdit.ahead.rend());
  done.append(ReportLine, LineEdit.restFrom);
  ReportLine.swap(done);
  StartLineEdit();
}
