// Start-up: the trap, the find buffer, the screen, the template, the usage
// screen and the command line.
#include "doskit/doskit.h"
#include "platform/base/environment.h"
#include "platform/console/console.h"
#include "platform/file_services.h"
#include "platform/int21/address_space.h"
#include "scan/center.h"
#include "scan/command_hints.h"
#include "scan/error_trap.h"
#include "scan/get_param.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"
#include "scan/usage_screen.h"

namespace {

// One unit for each line of the usage screen.
static_assert(static_cast<int>(Unit::Usage22) - static_cast<int>(Unit::Usage1) + 1 == kUsageLineCount);

constexpr char kBanner[] = "PRUVO v1B";
constexpr char kTemplateVariable[] = "PRUVO";
constexpr char kDefaultTemplate[] = "$V $Xx$Y in $C colours, best with $M";
constexpr char kWordDelimiter[] = " ";

bool TailHolds(const char* key) { return Instr(1, CommandTail(), key) != 0; }

Bytes TakeDestination(const char* key) { return GetParam(CommandTail(), key, kWordDelimiter); }

}  // namespace

Unit RunStartUnit(Unit unit) {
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
    default: break;
  }
  // The usage lines, one unit each; after the last the program ends.
  const int line = static_cast<int>(unit) - static_cast<int>(Unit::Usage1) + 1;
  PrintUsageLine(line, ReportTemplate);
  return NextInWrittenOrder(unit);
}
