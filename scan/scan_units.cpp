// The units of PRUVO1B, in the written order: the start-up, the command
// line, the usage screen and the scan loop. Classification and the
// placeholder passes have modules of their own.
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

// Bytes that a terminal or a text tool takes for more than a character.
// Every report line is looked at, so the loop reads the whole line without
// a branch per byte, which the compiler can do many bytes at a time.
bool HoldsControlBytes(const Bytes& line) {
  unsigned found = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    found |= static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7F);
  }
  return found != 0;
}

}  // namespace

Unit RunUnit(Unit& running) {
  const Unit unit = running;
  switch (unit) {
    case Unit::InstallTrap: InstallTrap(); return Unit::FillFindData;
    case Unit::FillFindData: FindData = Repeat(kFindDataSize, ' '); return Unit::SetTransferArea;
    case Unit::SetTransferArea: {
      // DOS writes every find result into FindData by address from now on.
      const std::int16_t segment = DataSegment();
      const std::int16_t offset = RegisterBuffer(FindData.data(), FindData.size());
      SetDta(segment, offset);
      return Unit::ResetWindow;
    }
    case Unit::ResetWindow: ConsoleResetWindow(); return Unit::ClearScreen;
    case Unit::ClearScreen: ConsoleClear(); return Unit::PrintBanner;
    case Unit::PrintBanner: PrintCentered(kBanner); return Unit::ReadTemplate;
    case Unit::ReadTemplate: ReportTemplate = EnvironmentValue(kTemplateVariable); return Unit::TestTemplate;
    case Unit::TestTemplate: return ReportTemplate.empty() ? Unit::DefaultTemplate : Unit::TestTail;
    case Unit::DefaultTemplate: ReportTemplate = kDefaultTemplate; return Unit::TestTail;
    case Unit::TestTail: return CommandTail().empty() ? Unit::Usage1 : Unit::TakeSearchSpec;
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
    case Unit::Usage22:
      // The usage lines, one unit each; after the last the program ends.
      PrintUsageLine(static_cast<int>(unit) - static_cast<int>(Unit::Usage1) + 1, ReportTemplate);
      return NextInWrittenOrder(unit);
    case Unit::EndAfterUsage: return Unit::Finished;
    case Unit::TakeSearchSpec: SearchSpec = GetParam(CommandTail(), "", kWordDelimiter); return Unit::TestEga;
    case Unit::TestEga: return TailHolds("/E:") ? Unit::TakeEga : Unit::TestVga;
    case Unit::TakeEga: DestEga = TakeDestination("/E:"); return Unit::TestVga;
    case Unit::TestVga: return TailHolds("/V:") ? Unit::TakeVga : Unit::TestMcga;
    case Unit::TakeVga: DestVga = TakeDestination("/V:"); return Unit::TestMcga;
    case Unit::TestMcga: return TailHolds("/M:") ? Unit::TakeMcga : Unit::TestSvga;
    case Unit::TakeMcga: DestMcga = TakeDestination("/M:"); return Unit::TestSvga;
    case Unit::TestSvga: return TailHolds("/S:") ? Unit::TakeSvga : Unit::TestUpdate;
    case Unit::TakeSvga: DestSvga = TakeDestination("/S:"); return Unit::TestUpdate;
    case Unit::TestUpdate: return TailHolds("/U") ? Unit::SetUpdate : Unit::TakePathPrefix;
    case Unit::SetUpdate:
      UpdateStamp = true;
      // Files are then opened for writing at once, which costs less than
      // opening each again at its write-back.
      DeclareFileUse(FileUse::ReadAndWriteBack);
      return Unit::TakePathPrefix;
    case Unit::TakePathPrefix:
      GetPathPrefix(SearchSpec, PathPrefix);
      CommandLineHints();
      return Unit::StartSearch;
    case Unit::StartSearch: {
      const Bytes spec = Concat(SearchSpec, Bytes(1, '\0'));
      const std::int16_t ordinaryFiles = 0;
      FindFirst(FindResult, spec, ordinaryFiles);
      Tally.searchStarted = true;
      Tally.firstFindResult = FindResult;
      return Unit::LoopTest;
    }
    case Unit::LoopTest: {
      // Both halves always run: the poll takes a key even when the search
      // is over.
      const bool found = FindResult == 0;
      const Bytes key = PollKey();
      if (!found || IsEscape(key)) {
        Tally.escapeStopped = found;
        return Unit::EndAfterScan;
      }
      return Unit::ClearName;
    }
    case Unit::ClearName:
      CurrentName.clear();
      FileInHand = FileInHandState{};
      ++Tally.filesTaken;
      return Unit::TakeName;
    case Unit::TakeName: GetDtaName(FindData, CurrentName); return Unit::ChooseFileNumber;
    case Unit::ChooseFileNumber: FileInHand.fileNumber = FreeFileNumber(); return Unit::OpenFile;
    case Unit::OpenFile: {
      static Bytes path;  // its room serves every file
      ConcatInto(path, PathPrefix, CurrentName);
      ::OpenFile(path, FileInHand.fileNumber);
      FileInHand.opened = true;
      return Unit::ReadHeader;
    }
    case Unit::ReadHeader: {
      char bytes[kHeaderSize] = {};
      const std::int32_t count = ReadAt(FileInHand.fileNumber, 1, bytes, kHeaderSize);
      // A short file fills the record from the start; the rest is zero.
      std::memcpy(GifHeader.bytes, bytes, sizeof bytes);
      FileInHand.bytesRead = count;
      FileInHand.headerRead = true;
      return Unit::TestStamp;
    }
    case Unit::TestStamp: return UpdateStamp ? Unit::WriteHeader : Unit::CloseFile;
    case Unit::WriteHeader:
      // Only what this pass read goes back, so length and content stay as
      // they were. A record left from another file is never written; with no
      // file open the write fails as it must.
      if (FileInHand.headerRead) {
        WriteAt(FileInHand.fileNumber, 1, GifHeader.bytes, FileInHand.bytesRead);
        ++Tally.refreshed;
      } else if (!FileInHand.opened) {
        WriteAt(FileInHand.fileNumber, 1, GifHeader.bytes, kHeaderSize);
      }
      return Unit::CloseFile;
    case Unit::CloseFile: ::CloseFile(FileInHand.fileNumber); return Unit::CountColours;
    case Unit::CountColours:
      Colours = static_cast<std::int16_t>(1 << ((PackedFields(GifHeader) & 7) + 1));
      // A file whose header could not be read is not classified, moved or
      // filled in from another file's record: its line is the name alone.
      return FileInHand.headerRead ? Unit::TestColours : Unit::BuildNameField;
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
    case Unit::HighOtherMove: return RunClassifyUnit(unit);
    case Unit::BuildNameField: {
      // The name in a field of 13 columns, then the template, made in the
      // room the store gave: a line that cannot be made leaves the previous
      // pass's line.
      const bool withTemplate = FileInHand.headerRead;
      ReserveTextStore(ReportLine, kNameFieldWidth + (withTemplate ? ReportTemplate.size() : 0));
      ReportLine.assign(CurrentName, 0, kNameFieldWidth);
      ReportLine.resize(kNameFieldWidth, ' ');
      if (withTemplate) ReportLine.append(ReportTemplate);
      return withTemplate ? Unit::FindV : Unit::PrintReport;
    }
    case Unit::FindV: StartPlaceholderPasses(); [[fallthrough]];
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
    case Unit::LoopM:
      // The passes run on from where they stand: past their first unit, only
      // the resumption after a failed replacement comes here.
      RunPlaceholderPasses(running);
      return Unit::PrintReport;
    case Unit::PrintReport:
      ConsolePrintLine(ReportLine);
      ++Tally.reported;
      if (HoldsControlBytes(ReportLine)) ++Tally.linesWithControlBytes;
      return Unit::ContinueSearch;
    case Unit::ContinueSearch: FindNext(FindResult); return Unit::BackToLoopTest;
    case Unit::BackToLoopTest: return Unit::LoopTest;
    case Unit::EndAfterScan: return Unit::Finished;
    case Unit::ParamFindKey:
    case Unit::ParamFindDelimiter:
    case Unit::ParamCut:
    case Unit::ParamHandBack:
    case Unit::Finished: break;
  }
  // GetParam's units are its own runner's (scan/get_param.cpp), and Finished
  // is none: reaching one here is a fault of the program.
  std::abort();
}
