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

#include <array>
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

// The pass whose letter each byte is; -1 for a byte that is none's. Every
// placeholder the first pass meets looks its letter up here.
constexpr std::array<std::int8_t, 256> kPassOfByte = [] {
  std::array<std::int8_t, 256> passes{};
  passes.fill(-1);
  for (int pass = 0; pass < kPlaceholderPassCount; ++pass)
    passes[static_cast<std::uint8_t>(kLetters[pass])] = static_cast<std::int8_t>(pass);
  return passes;
}();

// The passes' texts, made from the header, the colours and the mode name.
struct PassTexts {
  char digits[3][10];
  std::string_view of[kPlaceholderPassCount];
  bool holdsDollar[kPlaceholderPassCount];
};

void MakeTexts(PassTexts& texts) {
  texts.of[0] = std::string_view(GifHeader.bytes, 6);
  texts.of[1] = DecimalDigits(ScreenWidth(GifHeader), texts.digits[0]);
  texts.of[2] = DecimalDigits(ScreenHeight(GifHeader), texts.digits[1]);
  texts.of[3] = DecimalDigits(static_cast<std::uint16_t>(Colours), texts.digits[2]);
  texts.of[4] = ModeName;
  // Digits hold none.
  for (const int pass : {0, 4})
    texts.holdsDollar[pass] = texts.of[pass].find(kDollar) != std::string_view::npos;
  texts.holdsDollar[1] = texts.holdsDollar[2] = texts.holdsDollar[3] = false;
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
      state_.made.resize(state_.written);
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

  // The first pass reads ReportLine on, one byte, or more at once where no
  // pass holds a "$": then every byte up to the next "$" passes through
  // them all unchanged, and so does that "$" with the letter after it when
  // the letter is no pass's; when it is pass k's, the passes before hand
  // both on, pass k replaces them, and a text without "$" passes through
  // pass k and the rest unchanged: what the steps one byte at a time give.
  void ReadLine() {
    const char* const line = ReportLine.data();
    const std::size_t size = ReportLine.size();
    std::size_t& read = state_.read;
    if (NoDollarHeldFrom(0)) {
      for (;;) {
        const void* found = std::memchr(line + read, kDollar, size - read);
        const std::size_t next =
            found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - line);
        Out(std::string_view(line + read, next - read));
        read = next;
        if (read == size) return;
        if (read + 1 == size || line[read + 1] == kDollar) break;
        const int pass = PassOfLetter(line[read + 1]);
        if (pass >= 0 && texts_.holdsDollar[pass]) break;
        if (pass >= 0) {
          MakeRoom(pass);
          Out(texts_.of[pass]);
        } else {
          Out(std::string_view(line + read, 2));
        }
        read += 2;
      }
    }
    state_.handedTo = 0;
    state_.handed = line[read++];
  }

  static int PassOfLetter(char letter) { return kPassOfByte[static_cast<std::uint8_t>(letter)]; }

  // Pass `pass` reads on in the text it inserted last: up to its next "$"
  // at once when no pass from this one on holds one (no byte of that run
  // can then make a placeholder), else one byte.
  void ReadInserted(int pass) {
    PlaceholderPassState& at = state_.passes[pass];
    const std::string_view text = texts_.of[pass];
    const std::size_t depth = at.inserted.size();
    const std::size_t from = at.inserted.back();
    if (from == text.size()) {
      at.inserted.pop_back();
      return;
    }
    if (NoDollarHeldFrom(pass)) {
      const std::size_t dollar = text.find(kDollar, from);
      const std::size_t to = dollar == std::string_view::npos ? text.size() : dollar;
      if (to > from) {
        Out(text.substr(from, to - from));
        at.inserted.back() = to;
        return;
      }
    }
    const char byte = text[from];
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
    // All the room first: a failure leaves the sweep as it stood.
    running_ = kReplaceUnits[pass];
    if (at.inserted.size() == at.inserted.capacity()) at.inserted.reserve(2 * at.inserted.size() + 8);
    MakeRoom(pass);
    --at.dollars;
    if (at.passesOver) {
      HandOnDollars(pass, at.dollars);
      at.dollars = 0;
    }
    at.inserted.push_back(0);
  }

  // The room for the line that a replacement by pass `pass` makes, asked of
  // the store before anything changes; the replacement is then counted made.
  void MakeRoom(int pass) {
    const std::size_t lineSize = state_.lineSize - kPlaceholderSize + texts_.of[pass].size();
    running_ = kReplaceUnits[pass];
    ReserveTextStore(state_.made, lineSize);
    // Within the room reserved: nothing here can fail. All of that room is
    // taken at once, so that the replacements after this one rarely need
    // the text to grow.
    if (state_.made.size() < lineSize) state_.made.resize(state_.made.capacity());
    if (!state_.edited) {
      std::memcpy(state_.made.data(), ReportLine.data(), state_.untouched);
      state_.written = state_.untouched;
      state_.edited = true;
    }
    state_.lineSize = lineSize;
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
      std::memset(state_.made.data() + state_.written, kDollar, count);
      state_.written += count;
    } else {
      state_.untouched += count;
    }
  }

  // The line made is written into the room its replacements made (`made`
  // is never shorter than the line as it stands, so the bytes still to come
  // out always fit); before the first, what comes out is ReportLine as it
  // stands.
  void Out(std::string_view bytes) {
    if (state_.edited) {
      std::memcpy(state_.made.data() + state_.written, bytes.data(), bytes.size());
      state_.written += bytes.size();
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
  const auto holds = [](std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
  };
  if (holds(signature, "$V")) return holds(line, "$V");
  // Byte by byte: this runs for every line, and the library's comparison is
  // a call.
  const bool feedsItself = signature.size() == 6 && signature[0] == 'V' && signature[1] == 'V' &&
                           signature[4] == '$' && signature[5] == '$';
  return feedsItself && (holds(line, "$$V") || holds(line, "$VV") || holds(line, "$V$V"));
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
  state.written = 0;
}

void RunPlaceholderPasses(Unit& running) { Sweep(Placeholders, running).Run(); }
