/*
 * Holds the state that the units hand from one to the next, and decodes the GIF header fields from
 * its raw bytes. ResetProgramState must run before the first unit, since a second run in one
 * process would otherwise start with the last one's values.
 */
#include "scan/program_state.h"

#include "doskit/doskit.h"

#include "platform/file_services.h"
#include "scan/run_tally.h"

Bytes FindData;
Bytes ReportTemplate;
Bytes SearchSpec;
Bytes DestEga;
Bytes DestVga;
Bytes DestMcga;
Bytes DestSvga;
bool UpdateStamp = false;
Bytes PathPrefix;

GifHeaderRecord GifHeader{};
std::int16_t FindResult = 0;
Bytes CurrentName;
std::int16_t Colours = 0;
Bytes ModeName;
Bytes ReportLine;

FileInHandState FileInHand{};
PlaceholderPassesState Placeholders{};

namespace {

// Low byte first, whatever the host's order; the unsigned casts keep bytes from 80h up from
// sign-extending over the other half. Bytes 40h 01h give 0140h, 320.
std::uint16_t WordAt(const GifHeaderRecord& header, int offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(header.bytes[offset]) |
                                    static_cast<unsigned char>(header.bytes[offset + 1]) << 8);
}

}  // namespace

Bytes Signature(const GifHeaderRecord& header) { return Bytes(header.bytes, 6); }
std::uint16_t ScreenWidth(const GifHeaderRecord& header) { return WordAt(header, 6); }
std::uint16_t ScreenHeight(const GifHeaderRecord& header) { return WordAt(header, 8); }
std::uint8_t PackedFields(const GifHeaderRecord& header) {
  return static_cast<std::uint8_t>(header.bytes[10]);
}

void ResetProgramState() {
  InRegs = DosRegisters{};
  OutRegs = DosRegisters{};
  FindData.clear();
  ReportTemplate.clear();
  SearchSpec.clear();
  DestEga.clear();
  DestVga.clear();
  DestMcga.clear();
  DestSvga.clear();
  UpdateStamp = false;
  // An earlier run in this process may have declared write-back through SetUpdate.
  DeclareFileUse(FileUse::ReadOnly);
  PathPrefix.clear();
  GifHeader = GifHeaderRecord{};
  FindResult = 0;
  CurrentName.clear();
  Colours = 0;
  ModeName.clear();
  ReportLine.clear();
  FileInHand = FileInHandState{};
  Tally = RunTally{};
  Placeholders = PlaceholderPassesState{};
}
