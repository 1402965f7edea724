// libFuzzer target: the name field and the five placeholder passes of the
// report line, with any template, name and header bytes. Built by
// tests/fuzz/run.sh from this file, the reference of the placeholder rule in
// tests/support, and the sources of the program's three layers (scan/ but
// main.cpp, doskit/, platform/).
//
// Input layout: 11 header bytes (short inputs are padded with zeros), one
// byte that picks the mode name, one byte that gives the name's length (0 to
// 15), the name, and the rest as the template. The units from the name field
// to the printed line run with the console captured, as for a file whose
// header was read. Beyond the sanitizers and libFuzzer's time limit (every
// pass must end):
// - the console shows ReportLine and a line end, and nothing else (cut into
//   80-byte rows by the console's wrap);
// - the line starts with the name in a 13-column field;
// - no $X, $Y, $C or $M is left: their passes run last for their own
//   placeholder and no later replacement brings one back;
// - $V is left only when the Signature holds a "$" or the mode is VGA (the
//   $M pass can bring in "$VGA");
// - with no "$" in template, name or Signature, the line is the name field
//   followed by the template unchanged;
// - the line is what a plain reading of the rule gives: find the first
//   occurrence, replace it, search again from the start; where that never
//   ends (still an occurrence after a cap of replacements, as the engine's
//   criterion must say), search on after each text inserted.
// The Signatures V$$$$$ and VVVVV$ are left out: their pass ends, with a line
// that grows fivefold for each V after (or "$" before) the placeholder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/clock_testing.h"
#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "scan/error_trap.h"
#include "scan/placeholder_passes.h"
#include "scan/program_state.h"
#include "scan/pruvo1b.h"
#include "scan/pruvo1b_testing.h"
#include "tests/support/placeholder_rule.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr const char* kModes[] = {"EGA", "VGA", "MCGA", "SVGA"};

// What the console writes for one line printed from column 1: the text in
// rows of 80, each but the last ended by the wrap's CR LF, then CR LF.
std::string PrintedFromColumnOne(const Bytes& text) {
  std::string printed;
  for (std::size_t at = 0; at < text.size(); at += kScreenWidth) {
    if (at > 0) printed += "\r\n";
    printed += text.substr(at, kScreenWidth);
  }
  return printed + "\r\n";
}

std::string ReferenceLine(std::string line) {
  const Bytes signature = Signature(GifHeader);
  const std::string placeholders[] = {"$V", "$X", "$Y", "$C", "$M"};
  const std::string replacements[] = {signature, std::to_string(ScreenWidth(GifHeader)),
                                      std::to_string(ScreenHeight(GifHeader)), std::to_string(Colours),
                                      ModeName};
  for (int pass = 0; pass < 5; ++pass) {
    const std::string before = line;
    const bool ends = WrittenPass(line, placeholders[pass], replacements[pass], ReplacementCap(before));
    if (pass == 0) Require(ends != SignaturePassIsEndless(before, signature));
    if (ends) continue;
    line = before;
    PassSearchingOn(line, placeholders[pass], replacements[pass]);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t next = 0;
  const auto take = [&]() -> std::uint8_t { return next < size ? data[next++] : 0; };

  ResetProgramState();
  for (char& byte : GifHeader.bytes) byte = static_cast<char>(take());
  if (Signature(GifHeader) == "V$$$$$" || Signature(GifHeader) == "VVVVV$") return 0;
  Colours = static_cast<std::int16_t>(1 << ((PackedFields(GifHeader) & 7) + 1));
  ModeName = kModes[take() % 4];
  const std::size_t nameLength = take() % 16;
  for (std::size_t count = 0; count < nameLength && next < size; ++count) {
    CurrentName.push_back(static_cast<char>(take()));
  }
  ReportTemplate.assign(reinterpret_cast<const char*>(data) + next, size - next);
  FileInHand.headerRead = true;

  ConsoleStartCapture();
  SetClock(DosDate{1991, 3, 15}, DosTime{14, 5, 9, 30});
  InstallTrap();
  try {
    RunUnits(Unit::BuildNameField, Unit::ContinueSearch);
  } catch (const ProgramEnded&) {
    std::abort();  // nothing here may fail, so nothing may end the program
  }

  Require(ConsoleCaptured() == PrintedFromColumnOne(ReportLine));
  Bytes nameField = CurrentName.substr(0, 13);
  nameField.resize(13, ' ');
  const Bytes signature = Signature(GifHeader);
  const bool dollarFree = CurrentName.find('$') == Bytes::npos && ReportTemplate.find('$') == Bytes::npos &&
                          signature.find('$') == Bytes::npos;
  if (dollarFree) {
    Require(ReportLine == nameField + ReportTemplate);
  } else if (nameField.find('$') == Bytes::npos) {
    // Replacements happen only at a "$", so a field without one stays whole.
    Require(ReportLine.compare(0, 13, nameField) == 0);
  }
  for (const char* placeholder : {"$X", "$Y", "$C", "$M"}) {
    Require(ReportLine.find(placeholder) == Bytes::npos);
  }
  if (signature.find('$') == Bytes::npos && ModeName != "VGA") {
    Require(ReportLine.find("$V") == Bytes::npos);
  }
  Require(ReportLine == ReferenceLine(nameField + ReportTemplate));
  return 0;
}
