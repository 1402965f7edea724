// libFuzzer target: the command tail and the start-up's command-line units.
// Built by tests/fuzz/run.sh from this file and the sources of the program's
// three layers (scan/ but main.cpp, doskit/, platform/).
//
// The input is split at its NUL bytes into the program's arguments (NUL is
// the one byte an argument cannot hold). The tail is rebuilt from them, then
// the units from taking the search spec to the path prefix run under the
// installed trap, with the console captured and the clock fixed. Beyond the
// sanitizers and libFuzzer's time limit (no hang):
// - the tail is the arguments joined by blanks, leading blanks dropped, cut
//   at the first CR, a to z upper-cased;
// - SearchSpec is the tail's first word;
// - each destination is empty when its key is not in the tail, and else the
//   text after the key's first occurrence up to the next blank: a substring
//   of the tail;
// - UpdateStamp is set exactly when the tail holds /U;
// - PathPrefix is the spec up to its last backslash before its final
//   character; without one, empty or the spec's drive;
// - a tail with words prints nothing; an empty one prints only dated error
//   lines for error 5 (the search spec and its prefix cannot be taken);
// - the hints about the command line are whole lines that begin with
//   "pruvo: ".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/clock_testing.h"
#include "platform/base/environment.h"
#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "platform/console/hints_testing.h"
#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/pruvo1b.h"
#include "scan/pruvo1b_testing.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

Bytes ExpectedTail(const std::vector<std::string>& arguments) {
  Bytes joined;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) joined += ' ';
    joined += arguments[index];
  }
  const std::size_t start = joined.find_first_not_of(' ');
  Bytes tail = start == Bytes::npos ? Bytes() : joined.substr(start);
  tail = tail.substr(0, tail.find('\r'));
  for (char& byte : tail) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return tail;
}

Bytes ExpectedDestination(const Bytes& tail, const Bytes& key) {
  const std::size_t at = tail.find(key);
  if (at == Bytes::npos) return Bytes();
  const std::size_t from = at + key.size();
  const std::size_t blank = tail.find(' ', from);
  return tail.substr(from, blank == Bytes::npos ? Bytes::npos : blank - from);
}

void CheckPathPrefix(const Bytes& spec, const Bytes& prefix) {
  Require(spec.compare(0, prefix.size(), prefix) == 0);
  const std::size_t last = spec.empty() ? Bytes::npos : spec.rfind('\\', spec.size() - 2);
  if (spec.size() >= 2 && last != Bytes::npos) {
    Require(prefix == spec.substr(0, last + 1));
    return;
  }
  const bool namesDrive = spec.size() >= 2 && spec[1] == ':' &&
                          ((spec[0] >= 'A' && spec[0] <= 'Z') || (spec[0] >= 'a' && spec[0] <= 'z'));
  Require(prefix.empty() || (namesDrive && prefix == spec.substr(0, 2)));
}

// True when `output` is nothing but dated error lines for error 5 at the
// fixed clock.
bool OnlyErrorFiveLines(const std::string& output) {
  const std::string line = "03-15-1991 14:05:09 Error 5 \r\n";
  if (output.empty() || output.size() % line.size() != 0) return false;
  for (std::size_t at = 0; at < output.size(); at += line.size()) {
    if (output.compare(at, line.size(), line) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t index = 0; index < size; ++index) {
    if (data[index] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[index]));
    }
  }
  std::vector<const char*> argv{"pruvo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  SetCommandArguments(static_cast<int>(argv.size()), argv.data());
  const Bytes tail = ExpectedTail(arguments);
  Require(CommandTail() == tail);

  ResetProgramState();
  ConsoleStartCapture();
  SetClock(DosDate{1991, 3, 15}, DosTime{14, 5, 9, 30});
  InstallTrap();
  HintsCapture();
  try {
    RunUnits(Unit::TakeSearchSpec, Unit::StartSearch);
  } catch (const ProgramEnded&) {
    // Only the fatal report ends the program here, and nothing should make it.
    std::abort();
  }

  Require(SearchSpec == tail.substr(0, tail.find(' ')));
  const struct {
    const Bytes& value;
    const char* key;
  } destinations[] = {{DestEga, "/E:"}, {DestVga, "/V:"}, {DestMcga, "/M:"}, {DestSvga, "/S:"}};
  for (const auto& destination : destinations) {
    Require(destination.value == ExpectedDestination(tail, destination.key));
    Require(tail.find(destination.value) != Bytes::npos);
  }
  Require(UpdateStamp == (tail.find("/U") != Bytes::npos));
  if (tail.empty()) {
    Require(PathPrefix.empty());
    Require(OnlyErrorFiveLines(ConsoleCaptured()));
  } else {
    CheckPathPrefix(SearchSpec, PathPrefix);
    Require(ConsoleCaptured().empty());
  }
  const std::string& hints = HintsCaptured();
  Require(hints.empty() || hints.back() == '\n');
  for (std::size_t at = 0; at < hints.size(); at = hints.find('\n', at) + 1) {
    Require(hints.compare(at, 7, "pruvo: ") == 0);
  }
  HintsStop();
  return 0;
}
