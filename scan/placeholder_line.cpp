#include "scan/placeholder_line.h"

#include <algorithm>
#include <cstring>

#include "scan/program_state.h"

namespace {

constexpr std::size_t kPlaceholderLength = 2;

// Room for `size` bytes in `text`, at least doubling it when it grows, so
// that a line growing by one replacement after another is copied O(1) times
// a byte.
inline void MakeRoom(Bytes& text, std::size_t size) {
  if (text.capacity() < size) [[unlikely]]
    text.reserve(std::max(size, 2 * text.capacity()));
}

// The first `placeholder` in ReportLine from `from` on, or npos.
std::size_t FindInRest(std::string_view placeholder, std::size_t from) {
  const char* const line = ReportLine.data();
  const std::size_t size = ReportLine.size();
  while (from + 1 < size) {
    const void* dollar = std::memchr(line + from, placeholder[0], size - 1 - from);
    if (dollar == nullptr) return Bytes::npos;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(dollar) - line);
    if (line[at + 1] == placeholder[1]) return at;
    from = at + 1;
  }
  return Bytes::npos;
}

// The pending text, in reading order, becomes part of `done`.
void SettlePending() {
  Bytes& done = LineEdit.done;
  const Bytes& pending = LineEdit.pending;
  const std::size_t at = done.size();
  done.resize(at + pending.size());
  std::reverse_copy(pending.begin(), pending.end(), done.begin() + static_cast<std::ptrdiff_t>(at));
  LineEdit.pending.clear();
}

}  // namespace

void StartLineEdit() {
  LineEdit.done.clear();
  LineEdit.pending.clear();
  LineEdit.restFrom = 0;
  LineEdit.foundAt = Bytes::npos;
  LineEdit.placeholder = 0;
  LineEdit.edited = false;
}

int FindInLineEdit(std::string_view placeholder) {
  LineEdit.placeholder = placeholder[1];
  Bytes& done = LineEdit.done;
  if (!LineEdit.pending.empty()) {
    // The only place where a new occurrence can have formed: the byte
    // before the text inserted last, and that text's first byte.
    if (!done.empty() && done.back() == placeholder[0] && LineEdit.pending.back() == placeholder[1]) {
      LineEdit.foundAt = Bytes::npos;
      return static_cast<int>(done.size());
    }
    SettlePending();
  }
  const std::size_t at = FindInRest(placeholder, LineEdit.restFrom);
  LineEdit.foundAt = at;
  if (at == Bytes::npos) return 0;
  return static_cast<int>(done.size() + (at - LineEdit.restFrom) + 1);
}

void ReplaceInLineEdit(std::string_view replacement, InsertedText inserted) {
  Bytes& done = LineEdit.done;
  Bytes& pending = LineEdit.pending;
  const std::size_t restFrom = LineEdit.restFrom;
  const std::size_t foundAt = LineEdit.foundAt;
  const std::size_t lineSize = done.size() + pending.size() + (ReportLine.size() - restFrom);
  const std::size_t newSize = lineSize - kPlaceholderLength + replacement.size();
  // The byte that will stand before the inserted text.
  const bool inRest = foundAt != Bytes::npos;
  const char* before = nullptr;
  if (inRest) {
    if (foundAt > restFrom) {
      before = ReportLine.data() + foundAt - 1;
    } else if (!done.empty()) {
      before = &done.back();
    }
  } else if (done.size() >= 2) {
    before = &done[done.size() - 2];
  }
  // Kept aside while the text inserted may still meet the byte before it.
  const bool keepsAside =
      !pending.empty() ||
      (inserted == InsertedText::SearchedAgain && !replacement.empty() &&
       replacement.front() == LineEdit.placeholder && before != nullptr && *before == '$');
  ReserveTextStore(newSize);
  // All the room first: a failure leaves the line as it was.
  MakeRoom(done, newSize);
  if (keepsAside) MakeRoom(pending, pending.size() + replacement.size());

  if (inRest) {
    done.append(ReportLine.data() + restFrom, foundAt - restFrom);
    LineEdit.restFrom = foundAt + kPlaceholderLength;
  } else {
    // The occurrence at the meeting point: the "$" that ends `done` and the
    // first pending byte.
    done.pop_back();
    pending.pop_back();
  }
  LineEdit.foundAt = Bytes::npos;
  if (keepsAside) {
    pending.append(replacement.rbegin(), replacement.rend());
  } else {
    done.append(replacement.data(), replacement.size());
  }
  LineEdit.edited = true;
}

void FinishLineEdit() {
  if (!LineEdit.edited) return;
  if (!LineEdit.pending.empty()) SettlePending();
  Bytes& done = LineEdit.done;
  done.append(ReportLine.data() + LineEdit.restFrom, ReportLine.size() - LineEdit.restFrom);
  ReportLine.swap(done);
  StartLineEdit();
}
