// The units of PRUVO1B, in the written order: the start-up, the command
// line, the usage screen and the scan loop. Classification and the
// placeholder passes have modules of their own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "doskit/doskit.h"
#include "platform/base/environment.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/file_services.h"
#include "platform/int21/address_space.h"
#include "scan/center.h"
#include "scan/command_hints.h"
#include "scan/error_trap.h"
#include "scan/get_param.h"
#include "scan/placeholder_passes.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"
#include "scan/unit_steps.h"
#include "scan/usage_screen.h"

namespace {

// A unit's body: runs the unit `running` and names the unit that runs
// next (RunUnit, scan/unit_steps.h).
using UnitBody = Unit (*)(Unit& running);

// One unit for each line of the usage screen.
static_assert(static_cast<int>(Unit::Usage22) - static_cast<int>(Unit::Usage1) + 1 == kUsageLineCount);

constexpr char kBanner[] = "PRUVO v1B";
constexpr char kTemplateVariable[] = "PRUVO";
constexpr char kDefaultTemplate[] = "$V $Xx$Y in $C colours, best with $M";
constexpr char kWordDelimiter[] = " ";
constexpr char kEscape = 27;
constexpr int kNameFieldWidth = 13;

bool TailHolds(const char* key) { return Instr(1, CommandTail(), key) != 0; }

Bytes TakeDestination(const char* key) { return GetParam(CommandTail(), key, kWordDelimiter); }

bool IsEscape(const Bytes& key) { return key.size() == 1 && key[0] == kEscape; }

constexpr bool IsControlByte(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Bytes that a terminal or a text tool takes for more than a character.
// Every report line is looked at, so it is read 16 bytes at a time, each
// byte's flag in a place of its own, which the compiler makes one vector
// step with no branch per byte; the last 16 end at the line's end and may
// look again at bytes that the step before them looked at.
bool HoldsControlBytes(const Bytes& line) {
  constexpr std::size_t kStep = 16;
  const std::size_t size = line.size();
  if (size < kStep) {
    bool found = false;
    for (const char c : line) found |= IsControlByte(c);
    return found;
  }
  std::uint8_t found[kStep] = {};
  const auto look = [&](std::size_t from) {
    for (std::size_t place = 0; place < kStep; ++place) found[place] |= IsControlByte(line[from + place]);
  };
  for (std::size_t from = 0; from < size - kStep; from += kStep) look(from);
  look(size - kStep);
  std::uint8_t any = 0;
  for (const std::uint8_t flag : found) any |= flag;
  return any != 0;
}

// The bodies of the units longer than a line; BodyOf below names them
// and the rest.

Unit SetTransferAreaUnit(Unit&) {
  // DOS writes every find result into FindData by address from now on.
  const std::int16_t segment = DataSegment();
  const std::int16_t offset = RegisterBuffer(FindData.data(), FindData.size());
  SetDta(segment, offset);
  return Unit::ResetWindow;
}

Unit UsageUnit(Unit& running) {
  // The usage lines, one unit each; after the last the program ends.
  PrintUsageLine(static_cast<int>(running) - static_cast<int>(Unit::Usage1) + 1, ReportTemplate);
  return NextInWrittenOrder(running);
}

Unit SetUpdateUnit(Unit&) {
  UpdateStamp = true;
  // Files are then opened for writing at once, which costs less than
  // opening each again at its write-back.
  DeclareFileUse(FileUse::ReadAndWriteBack);
  return Unit::TakePathPrefix;
}

Unit TakePathPrefixUnit(Unit&) {
  GetPathPrefix(SearchSpec, PathPrefix);
  CommandLineHints();
  return Unit::StartSearch;
}

Unit StartSearchUnit(Unit&) {
  const Bytes spec = Concat(SearchSpec, Bytes(1, '\0'));
  const std::int16_t ordinaryFiles = 0;
  FindFirst(FindResult, spec, ordinaryFiles);
  Tally.searchStarted = true;
  Tally.firstFindResult = FindResult;
  return Unit::LoopTest;
}

Unit LoopTestUnit(Unit&) {
  // Both halves always run: the poll takes a key even when the search is
  // over.
  const bool found = FindResult == 0;
  const Bytes key = PollKey();
  if (!found || IsEscape(key)) {
    Tally.escapeStopped = found;
    return Unit::EndAfterScan;
  }
  return Unit::ClearName;
}

Unit ClearNameUnit(Unit&) {
  CurrentName.clear();
  FileInHand = FileInHandState{};
  ++Tally.filesTaken;
  return Unit::TakeName;
}

Unit OpenFileUnit(Unit&) {
  static Bytes path;  // its room serves every file
  ConcatInto(path, PathPrefix, CurrentName);
  ::OpenFile(path, FileInHand.fileNumber);
  FileInHand.opened = true;
  return Unit::ReadHeader;
}

Unit ReadHeaderUnit(Unit&) {
  char bytes[kHeaderSize] = {};
  const std::int32_t count = ReadAt(FileInHand.fileNumber, 1, bytes, kHeaderSize);
  // A short file fills the record from the start; the rest is zero.
  std::memcpy(GifHeader.bytes, bytes, sizeof bytes);
  FileInHand.bytesRead = count;
  FileInHand.headerRead = true;
  return Unit::TestStamp;
}

Unit WriteHeaderUnit(Unit&) {
  // Only what this pass read goes back, so length and content stay as they
  // were. A record left from another file is never written; with no file
  // open the write fails as it must.
  if (FileInHand.headerRead) {
    WriteAt(FileInHand.fileNumber, 1, GifHeader.bytes, FileInHand.bytesRead);
    ++Tally.refreshed;
  } else if (!FileInHand.opened) {
    WriteAt(FileInHand.fileNumber, 1, GifHeader.bytes, kHeaderSize);
  }
  return Unit::CloseFile;
}

Unit CountColoursUnit(Unit&) {
  Colours = static_cast<std::int16_t>(1 << ((PackedFields(GifHeader) & 7) + 1));
  // A file whose header could not be read is not classified, moved or
  // filled in from another file's record: its line is the name alone.
  return FileInHand.headerRead ? Unit::TestColours : Unit::BuildNameField;
}

Unit BuildNameFieldUnit(Unit&) {
  // The name in a field of 13 columns, then the template, made in the room
  // the store gave: a line that cannot be made leaves the previous pass's
  // line.
  const bool withTemplate = FileInHand.headerRead;
  ReserveTextStore(ReportLine, kNameFieldWidth + (withTemplate ? ReportTemplate.size() : 0));
  // Emptied and appended to, as MidInto makes a text (platform/base/bytes.cpp).
  ReportLine.clear();
  ReportLine.append(CurrentName.data(), std::min<std::size_t>(CurrentName.size(), kNameFieldWidth));
  ReportLine.resize(kNameFieldWidth, ' ');
  if (withTemplate) ReportLine.append(ReportTemplate);
  return withTemplate ? Unit::FindV : Unit::PrintReport;
}

Unit StartPlaceholderPassesUnit(Unit& running) {
  StartPlaceholderPasses();
  RunPlaceholderPasses(running);
  return Unit::PrintReport;
}

Unit ResumePlaceholderPassesUnit(Unit& running) {
  // The passes run on from where they stand: past their first unit, only
  // the resumption after a failed replacement comes here.
  RunPlaceholderPasses(running);
  return Unit::PrintReport;
}

Unit PrintReportUnit(Unit&) {
  ConsolePrintLine(ReportLine);
  ++Tally.reported;
  if (HoldsControlBytes(ReportLine)) ++Tally.linesWithControlBytes;
  return Unit::ContinueSearch;
}

Unit ContinueSearchUnit(Unit&) {
  FindNext(FindResult);
  return Unit::BackToLoopTest;
}

Unit ClassifyUnit(Unit& running) { return RunClassifyUnit(running); }

// GetParam's units are its own runner's (scan/get_param.cpp), and Finished
// is none: reaching one here is a fault of the program.
Unit NoUnitOfThisRunner(Unit&) { std::abort(); }

// The body of each unit. The switch lists every unit, so that a unit
// without a body stops the build.
constexpr UnitBody BodyOf(Unit unit) {
  switch (unit) {
    case Unit::InstallTrap:
      return [](Unit&) {
        InstallTrap();
        return Unit::FillFindData;
      };
    case Unit::FillFindData:
      return [](Unit&) {
        FindData = Repeat(kFindDataSize, ' ');
        return Unit::SetTransferArea;
      };
    case Unit::SetTransferArea: return SetTransferAreaUnit;
    case Unit::ResetWindow:
      return [](Unit&) {
        ConsoleResetWindow();
        return Unit::ClearScreen;
      };
    case Unit::ClearScreen:
      return [](Unit&) {
        ConsoleClear();
        return Unit::PrintBanner;
      };
    case Unit::PrintBanner:
      return [](Unit&) {
        PrintCentered(kBanner);
        return Unit::ReadTemplate;
      };
    case Unit::ReadTemplate:
      return [](Unit&) {
        ReportTemplate = EnvironmentValue(kTemplateVariable);
        return Unit::TestTemplate;
      };
    case Unit::TestTemplate:
      return [](Unit&) { return ReportTemplate.empty() ? Unit::DefaultTemplate : Unit::TestTail; };
    case Unit::DefaultTemplate:
      return [](Unit&) {
        ReportTemplate = kDefaultTemplate;
        return Unit::TestTail;
      };
    case Unit::TestTail:
      return [](Unit&) { return CommandTail().empty() ? Unit::Usage1 : Unit::TakeSearchSpec; };
    case Unit::Usage1:
    case Unit::Usage2:
    case Unit::Usage3:
    case Unit::Usage4:
    case Unit::Usage5:
    case Unit::Usage6:
    case Unit::Usage7:
    case Unit::Usage8:
    case Unit::Usage9:
    case Unit::Usage10:
    case Unit::Usage11:
    case Unit::Usage12:
    case Unit::Usage13:
    case Unit::Usage14:
    case Unit::Usage15:
    case Unit::Usage16:
    case Unit::Usage17:
    case Unit::Usage18:
    case Unit::Usage19:
    case Unit::Usage20:
    case Unit::Usage21:
    case Unit::Usage22: return UsageUnit;
    case Unit::EndAfterUsage: return [](Unit&) { return Unit::Finished; };
    case Unit::TakeSearchSpec:
      return [](Unit&) {
        SearchSpec = GetParam(CommandTail(), "", kWordDelimiter);
        return Unit::TestEga;
      };
    case Unit::TestEga: return [](Unit&) { return TailHolds("/E:") ? Unit::TakeEga : Unit::TestVga; };
    case Unit::TakeEga:
      return [](Unit&) {
        DestEga = TakeDestination("/E:");
        return Unit::TestVga;
      };
    case Unit::TestVga: return [](Unit&) { return TailHolds("/V:") ? Unit::TakeVga : Unit::TestMcga; };
    case Unit::TakeVga:
      return [](Unit&) {
        DestVga = TakeDestination("/V:");
        return Unit::TestMcga;
      };
    case Unit::TestMcga: return [](Unit&) { return TailHolds("/M:") ? Unit::TakeMcga : Unit::TestSvga; };
    case Unit::TakeMcga:
      return [](Unit&) {
        DestMcga = TakeDestination("/M:");
        return Unit::TestSvga;
      };
    case Unit::TestSvga: return [](Unit&) { return TailHolds("/S:") ? Unit::TakeSvga : Unit::TestUpdate; };
    case Unit::TakeSvga:
      return [](Unit&) {
        DestSvga = TakeDestination("/S:");
        return Unit::TestUpdate;
      };
    case Unit::TestUpdate:
      return [](Unit&) { return TailHolds("/U") ? Unit::SetUpdate : Unit::TakePathPrefix; };
    case Unit::SetUpdate: return SetUpdateUnit;
    case Unit::TakePathPrefix: return TakePathPrefixUnit;
    case Unit::StartSearch: return StartSearchUnit;
    case Unit::LoopTest: return LoopTestUnit;
    case Unit::ClearName: return ClearNameUnit;
    case Unit::TakeName:
      return [](Unit&) {
        GetDtaName(FindData, CurrentName);
        return Unit::ChooseFileNumber;
      };
    case Unit::ChooseFileNumber:
      return [](Unit&) {
        FileInHand.fileNumber = FreeFileNumber();
        return Unit::OpenFile;
      };
    case Unit::OpenFile: return OpenFileUnit;
    case Unit::ReadHeader: return ReadHeaderUnit;
    case Unit::TestStamp: return [](Unit&) { return UpdateStamp ? Unit::WriteHeader : Unit::CloseFile; };
    case Unit::WriteHeader: return WriteHeaderUnit;
    case Unit::CloseFile:
      return [](Unit&) {
        ::CloseFile(FileInHand.fileNumber);
        return Unit::CountColours;
      };
    case Unit::CountColours: return CountColoursUnit;
    case Unit::TestColours:
    case Unit::Low350Test:
    case Unit::Low350Mode:
    case Unit::Low350TestDest:
    case Unit::Low350Move:
    case Unit::Low350Leave:
    case Unit::Low480Test:
    case Unit::Low480Mode:
    case Unit::Low480TestDest:
    case Unit::Low480Move:
    case Unit::Low480Leave:
    case Unit::Low200Test:
    case Unit::Low200Mode:
    case Unit::Low200TestDest:
    case Unit::Low200Move:
    case Unit::Low200Leave:
    case Unit::LowOtherTest:
    case Unit::LowOtherMode:
    case Unit::LowOtherTestDest:
    case Unit::LowOtherMove:
    case Unit::LowOtherLeave:
    case Unit::High200Test:
    case Unit::High200Mode:
    case Unit::High200TestDest:
    case Unit::High200Move:
    case Unit::High200Leave:
    case Unit::HighOtherTest:
    case Unit::HighOtherMode:
    case Unit::HighOtherTestDest:
    case Unit::HighOtherMove: return ClassifyUnit;
    case Unit::BuildNameField: return BuildNameFieldUnit;
    case Unit::FindV: return StartPlaceholderPassesUnit;
    case Unit::TestV:
    case Unit::ReplaceV:
    case Unit::FindAgainV:
    case Unit::LoopV:
    case Unit::FindX:
    case Unit::TestX:
    case Unit::ReplaceX:
    case Unit::FindAgainX:
    case Unit::LoopX:
    case Unit::FindY:
    case Unit::TestY:
    case Unit::ReplaceY:
    case Unit::FindAgainY:
    case Unit::LoopY:
    case Unit::FindC:
    case Unit::TestC:
    case Unit::ReplaceC:
    case Unit::FindAgainC:
    case Unit::LoopC:
    case Unit::FindM:
    case Unit::TestM:
    case Unit::ReplaceM:
    case Unit::FindAgainM:
    case Unit::LoopM: return ResumePlaceholderPassesUnit;
    case Unit::PrintReport: return PrintReportUnit;
    case Unit::ContinueSearch: return ContinueSearchUnit;
    case Unit::BackToLoopTest: return [](Unit&) { return Unit::LoopTest; };
    case Unit::EndAfterScan: return [](Unit&) { return Unit::Finished; };
    case Unit::ParamFindKey:
    case Unit::ParamFindDelimiter:
    case Unit::ParamCut:
    case Unit::ParamHandBack:
    case Unit::Finished: return NoUnitOfThisRunner;
  }
  return NoUnitOfThisRunner;
}

constexpr std::size_t kUnitCount = static_cast<std::size_t>(Unit::Finished) + 1;

// BodyOf every unit, found by the unit's number. A unit runs as one call
// through this table, each body a function of its own: a switch that held
// every body (or called each, since the optimizer folds a function called
// from one place into its caller) would give every unit the frame and the
// saved registers of the largest.
constexpr std::array<UnitBody, kUnitCount> kUnitBodies = [] {
  std::array<UnitBody, kUnitCount> bodies{};
  for (std::size_t at = 0; at < kUnitCount; ++at) bodies[at] = BodyOf(static_cast<Unit>(at));
  return bodies;
}();

}  // namespace

Unit RunUnit(Unit& running) {
  const auto at = static_cast<std::size_t>(running);
  if (at >= kUnitCount) std::abort();
  return kUnitBodies[at](running);
}
