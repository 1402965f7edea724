// The program-wide variables of PRUVO1B. Each exists once and lives for the
// whole run; the start-up writes the settings, the scan reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/bytes.h"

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

// The file in hand: the number it was opened under, how many header bytes
// its read took, whether its open and its read both worked, and where the
// placeholder pass at work found its placeholder.
struct FileInHandState {
  std::int16_t fileNumber;
  std::int32_t bytesRead;
  bool opened;
  bool headerRead;
  int placeholderAt;  // position of the placeholder found last, 0 for none
};
extern FileInHandState FileInHand;

// ReportLine while a placeholder pass works through it, rebuilt once at the
// pass's end instead of around each replacement (scan/placeholder_line.h).
// The line stands for: `done`, then `pending` read from its last byte to
// its first, then ReportLine from `restFrom` on. Nothing in `done` holds the
// pass's placeholder, but for its last byte with the first pending one.
struct ReportLineEdit {
  Bytes done;
  Bytes pending;         // inserted text not yet settled, first byte last
  std::size_t restFrom;  // where the rest of ReportLine begins
  std::size_t foundAt;   // the occurrence found last in ReportLine; npos for one at the meeting point
  char placeholder;      // the letter of the pass's placeholder
  bool edited;           // some replacement made: ReportLine is out of date
};
extern ReportLineEdit LineEdit;

// Every variable back to its value at start, as a new process has them,
// doskit's register records included.
void ResetProgramState();
