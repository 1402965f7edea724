// The resume units of PRUVO1B, in the order in which the program is written.
//
// The program runs as a table of units. A unit's own flow names the unit that
// runs next; when a unit fails, the error trap resumes with the unit that
// follows it in this order, whatever the failed unit would have done next.
// So the order of the enumerators IS the resume order: never sort them.
#pragma once

#include <cstdint>

enum class Unit : std::uint8_t {
  // Start-up.
  InstallTrap,
  FillFindData,
  SetTransferArea,
  ResetWindow,
  ClearScreen,
  PrintBanner,
  ReadTemplate,
  TestTemplate,
  DefaultTemplate,
  TestTail,
  Usage1,
  Usage2,
  Usage3,
  Usage4,
  Usage5,
  Usage6,
  Usage7,
  Usage8,
  Usage9,
  Usage10,
  Usage11,
  Usage12,
  Usage13,
  Usage14,
  Usage15,
  Usage16,
  Usage17,
  Usage18,
  Usage19,
  Usage20,
  Usage21,
  Usage22,
  EndAfterUsage,
  TakeSearchSpec,
  TestEga,
  TakeEga,
  TestVga,
  TakeVga,
  TestMcga,
  TakeMcga,
  TestSvga,
  TakeSvga,
  TestUpdate,
  SetUpdate,
  TakePathPrefix,

  // The scan.
  StartSearch,
  LoopTest,
  ClearName,
  TakeName,
  ChooseFileNumber,
  OpenFile,
  ReadHeader,
  TestStamp,
  WriteHeader,
  CloseFile,
  CountColours,

  // Classification: a test of the colours, then six branches of four units.
  // The unit after a branch's move leaves the classification, as the start
  // of the next branch does in the written program.
  TestColours,
  Low350Test,
  Low350Mode,
  Low350TestDest,
  Low350Move,
  Low350Leave,
  Low480Test,
  Low480Mode,
  Low480TestDest,
  Low480Move,
  Low480Leave,
  Low200Test,
  Low200Mode,
  Low200TestDest,
  Low200Move,
  Low200Leave,
  LowOtherTest,
  LowOtherMode,
  LowOtherTestDest,
  LowOtherMove,
  LowOtherLeave,
  High200Test,
  High200Mode,
  High200TestDest,
  High200Move,
  High200Leave,
  HighOtherTest,
  HighOtherMode,
  HighOtherTestDest,
  HighOtherMove,

  BuildNameField,

  // Five placeholder passes of five units: the first search, the test, the
  // replacement, the search again, the return to the test.
  FindV,
  TestV,
  ReplaceV,
  FindAgainV,
  LoopV,
  FindX,
  TestX,
  ReplaceX,
  FindAgainX,
  LoopX,
  FindY,
  TestY,
  ReplaceY,
  FindAgainY,
  LoopY,
  FindC,
  TestC,
  ReplaceC,
  FindAgainC,
  LoopC,
  FindM,
  TestM,
  ReplaceM,
  FindAgainM,
  LoopM,

  PrintReport,
  ContinueSearch,
  BackToLoopTest,
  EndAfterScan,

  // GetParam's own units, last in the written order: nothing follows the
  // hand-back of its result.
  ParamFindKey,
  ParamFindDelimiter,
  ParamCut,
  ParamHandBack,

  // Not a unit: the runner stops here.
  Finished,
};

// The unit that follows `unit` in the written order; Finished after the last.
constexpr Unit NextInWrittenOrder(Unit unit) {
  return static_cast<Unit>(static_cast<std::uint8_t>(unit) + 1);
}
