// The program-wide variables of PRUVO1B. Each exists once and lives for the
// whole run; the start-up writes the settings, the scan reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

inline constexpr int kFindDataSize = 128;
inline constexpr int kHeaderSize = 11;

// The first 11 bytes of a GIF file, little-endian, as they were read.
struct GifHeaderRecord {
  char bytes[kHeaderSize];
};

// Signature: offsets 0 to 5, exactly as read.
Bytes Signature(const GifHeaderRecord& header);
std::uint16_t ScreenWidth(const GifHeaderRecord& header);
std::uint16_t ScreenHeight(const GifHeaderRecord& header);
std::uint8_t PackedFields(const GifHeaderRecord& header);

// Settings, written once by the start-up.
extern Bytes FindData;
extern Bytes ReportTemplate;
extern Bytes SearchSpec;
extern Bytes DestEga;
extern Bytes DestVga;
extern Bytes DestMcga;
extern Bytes DestSvga;
extern bool UpdateStamp;
extern Bytes PathPrefix;

// Scan variables, carried from one pass to the next.
extern GifHeaderRecord GifHeader;
extern std::int16_t FindResult;
extern Bytes CurrentName;
extern std::int16_t Colours;
extern Bytes ModeName;
extern Bytes ReportLine;

// The pass in hand: the file number it opened under, how many header bytes
// its read took, and whether its open and its read both worked.
struct PassState {
  std::int16_t fileNumber;
  std::int32_t bytesRead;
  bool opened;
  bool headerRead;
  int placeholderAt;  // position of the placeholder the current pass found, 0 for none
};
extern PassState Pass;

// ReportLine while a placeholder pass works through it, rebuilt once at the
// pass's end instead of around each replacement (scan/placeholder_line.h).
// The line stands for: `done`, then ReportLine from `copiedFrom` up to
// `restFrom`, then `ahead` read from its last byte to its first, then
// ReportLine from `restFrom` on. The pass looks at its next byte where
// `ahead` (or, when that is empty, ReportLine at `restFrom`) begins; nothing
// before that point holds the pass's placeholder, but for the byte just
// before it when that can begin one with the next.
struct ReportLineEdit {
  Bytes done;
  Bytes ahead;  // inserted text not yet looked at, last byte first
  std::size_t copiedFrom;
  std::size_t restFrom;
  std::size_t size;   // the length of the line it stands for
  bool edited;        // some replacement made: ReportLine is out of date
  bool joinsBefore;   // the byte before the next one may begin a placeholder
};
extern ReportLineEdit LineEdit;

// Every variable back to its value at start, as a new process has them.
void ResetProgramState();
