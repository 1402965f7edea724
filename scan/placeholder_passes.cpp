// How the passes follow the rule in one sweep over the line.
//
// Before the occurrence that a pass replaces, the line holds none (it was the
// first), so after the replacement the first occurrence starts no earlier
// than the byte before the inserted text: searching again from the start is
// searching on from there. A pass therefore reads the line once, from left to
// right, the texts it inserts included, as they come: it holds back a run of
// "$" (its last one may yet begin the placeholder with the byte that comes
// next), replaces on meeting its letter after a held "$", and hands every
// other byte on to the next pass, final. Each pass reads what the one before
// hands on as it comes, so one sweep makes the five passes in their order.
//
// All of it stands in Placeholders (scan/program_state.h), so that a
// replacement that fails leaves the sweep where it was.
#include "scan/placeholder_passes.h"

#include <cstdint>
#include <cstring>

#include "platform/base/bytes.h"
#include "scan/error_trap.h"
#include "scan/program_state.h"

namespace {

constexpr char kDollar = '$';
constexpr char kLetters[kPlaceholderPassCount] = {'V', 'X', 'Y', 'C', 'M'};
constexpr Unit kReplaceUnits[kPlaceholderPassCount] = {Unit::ReplaceV, Unit::ReplaceX, Unit::ReplaceY,
                                                       Unit::ReplaceC, Unit::ReplaceM};
constexpr int kLastPass = kPlaceholderPassCount - 1;
constexpr std::size_t kPlaceholderSize = 2;

// The passes' texts, made from the header, the colours and the mode name.
struct PassTexts {
  char digits[3][10];
  std::string_view of[kPlaceholderPassCount];
};

void MakeTexts(PassTexts& texts) {
  texts.of[0] = std::string_view(GifHeader.bytes, 6);
  texts.of[1] = DecimalDigits(ScreenWidth(GifHeader), texts.digits[0]);
  texts.of[2] = DecimalDigits(ScreenHeight(GifHeader), texts.digits[1]);
  texts.of[3] = DecimalDigits(static_cast<std::uint16_t>(Colours), texts.digits[2]);
  texts.of[4] = ModeName;
}

class Sweep {
 public:
  Sweep(PlaceholderPassesState& state, Unit& running) : state_(state), running_(running) {
    MakeTexts(texts_);
  }

  void Run() {
    for (;;) {
      if (state_.handedTo >= 0) {
        Take(state_.handedTo, state_.handed);
        continue;
      }
      const int pass = InnermostInserting();
      if (pass >= 0) {
        ReadInserted(pass);
        continue;
      }
      if (state_.read == ReportLine.size()) break;
      ReadLine();
    }
    // The "$" still held end the line.
    for (int pass = 0; pass < kPlaceholderPassCount; ++pass) {
      HandOnDollars(pass, state_.passes[pass].dollars);
      state_.passes[pass].dollars = 0;
    }
    if (state_.edited) {
      ReportLine.swap(state_.made);
      state_.edited = false;
    }
  }

 private:
  // The last pass holding an inserted text it has not read to its end; -1
  // for none. Passes after it have nothing left to read.
  int InnermostInserting() const {
    for (int pass = kLastPass; pass >= 0; --pass) {
      if (!state_.passes[pass].inserted.empty()) return pass;
    }
    return -1;
  }

  // The first pass reads ReportLine on: up to the next "$" at once when no
  // pass holds one, for every other byte then passes through them all.
  void ReadLine() {
    const char* const line = ReportLine.data();
    const std::size_t size = ReportLine.size();
    std::size_t& read = state_.read;
    if (NoDollarHeldFrom(0)) {
      const void* found = std::memchr(line + read, kDollar, size - read);
      const std::size_t next =
          found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - line);
      Out(std::string_view(line + read, next - read));
      read = next;
      if (read == size) return;
    }
    state_.handedTo = 0;
    state_.handed = line[read++];
  }

  // Pass `pass` reads the next byte of the text it inserted last.
  void ReadInserted(int pass) {
    PlaceholderPassState& at = state_.passes[pass];
    const std::string_view text = texts_.of[pass];
    const std::size_t depth = at.inserted.size();
    if (at.inserted.back() == text.size()) {
      at.inserted.pop_back();
      return;
    }
    const char byte = text[at.inserted.back()];
    if (at.passesOver) {
      HandOn(pass, byte);
    } else {
      Take(pass, byte);  // may insert the text again, which is then read first
    }
    ++at.inserted[depth - 1];
  }

  // Pass `pass` takes the next byte of the line it reads.
  void Take(int pass, char byte) {
    PlaceholderPassState& at = state_.passes[pass];
    if (byte == kDollar) {
      ++at.dollars;
    } else if (byte == kLetters[pass] && at.dollars > 0) {
      Replace(pass);
    } else {
      HandOnDollars(pass, at.dollars);
      at.dollars = 0;
      HandOn(pass, byte);
    }
    if (state_.handedTo == pass) state_.handedTo = -1;
  }

  // The held "$" before `byte` and `byte` make the placeholder: it becomes
  // the pass's text, which the pass reads next, or passes over.
  void Replace(int pass) {
    PlaceholderPassState& at = state_.passes[pass];
    const std::string_view text = texts_.of[pass];
    const std::size_t lineSize = state_.lineSize - kPlaceholderSize + text.size();
    running_ = kReplaceUnits[pass];
    // All the room first: a failure leaves the sweep as it stood.
    ReserveTextStore(state_.made, lineSize);
    if (at.inserted.size() == at.inserted.capacity()) at.inserted.reserve(2 * at.inserted.size() + 8);
    if (!state_.edited) {
      state_.made.assign(ReportLine.data(), state_.untouched);
      state_.edited = true;
    }
    state_.lineSize = lineSize;
    --at.dollars;
    if (at.passesOver) {
      HandOnDollars(pass, at.dollars);
      at.dollars = 0;
    }
    at.inserted.push_back(0);
    UnitCompleted(running_);
  }

  bool NoDollarHeldFrom(int pass) const {
    for (; pass < kPlaceholderPassCount; ++pass) {
      if (state_.passes[pass].dollars != 0) return false;
    }
    return true;
  }

  // A byte other than "$" goes on through every pass that holds no "$"
  // unchanged, to the first that holds one.
  void HandOn(int pass, char byte) {
    int next = pass + 1;
    if (byte == kDollar) {
      if (next <= kLastPass) {
        ++state_.passes[next].dollars;
      } else {
        Out(std::string_view(&byte, 1));
      }
      return;
    }
    while (next <= kLastPass && state_.passes[next].dollars == 0) ++next;
    if (next <= kLastPass) {
      state_.handedTo = next;
      state_.handed = byte;
    } else {
      Out(std::string_view(&byte, 1));
    }
  }

  void HandOnDollars(int pass, std::uint32_t count) {
    if (count == 0) return;
    if (pass < kLastPass) {
      state_.passes[pass + 1].dollars += count;
      return;
    }
    if (state_.edited) {
      state_.made.append(count, kDollar);
    } else {
      state_.untouched += count;
    }
  }

  // The line made grows in the room its replacements reserved; before the
  // first, what comes out is ReportLine as it stands.
  void Out(std::string_view bytes) {
    if (state_.edited) {
      state_.made.append(bytes);
    } else {
      state_.untouched += bytes.size();
    }
  }

  PlaceholderPassesState& state_;
  Unit& running_;
  PassTexts texts_;
};

}  // namespace

// The "$V" pass never ends exactly when it makes a replacement (the line
// holds "$V") and either the Signature holds "$V" itself, which every
// replacement then brings back, or the Signature is VV??$$ and the line holds
// "$$V", "$VV" or "$V$V": an inserted Signature then meets a "$" before it or
// a "V" after it, and from there on each one inserted ends in "$$" before the
// "V" that the one before left. Every other pass ends (checked against the
// rule by brute force in tests/scan/placeholder_test.cpp).
bool SignaturePassIsEndless(std::string_view line, std::string_view signature) {
  if (line.find("$V") == std::string_view::npos) return false;
  if (signature.find("$V") != std::string_view::npos) return true;
  const bool feedsItself = signature.size() == 6 && signature.starts_with("VV") && signature.ends_with("$$");
  return feedsItself &&
         (line.find("$$V") != std::string_view::npos || line.find("$VV") != std::string_view::npos ||
          line.find("$V$V") != std::string_view::npos);
}

void StartPlaceholderPasses() {
  PlaceholderPassesState& state = Placeholders;
  for (PlaceholderPassState& pass : state.passes) {
    pass.dollars = 0;
    pass.inserted.clear();
    pass.passesOver = false;
  }
  state.passes[0].passesOver = SignaturePassIsEndless(ReportLine, std::string_view(GifHeader.bytes, 6));
  state.handedTo = -1;
  state.read = 0;
  state.lineSize = ReportLine.size();
  state.untouched = 0;
  state.edited = false;
  state.made.clear();
}

void RunPlaceholderPasses(Unit& running) { Sweep(Placeholders, running).Run(); }
