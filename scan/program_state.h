// The program-wide variables of PRUVO1B. Each exists once and lives for the
// whole run; the start-up writes the settings, the scan reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
// its read took, and whether its open and its read both worked.
struct FileInHandState {
  std::int16_t fileNumber;
  std::int32_t bytesRead;
  bool opened;
  bool headerRead;
};
extern FileInHandState FileInHand;

inline constexpr int kPlaceholderPassCount = 5;

// The five placeholder passes at work on ReportLine (scan/placeholder_passes.h),
// kept here so that a replacement that failed is tried again where it stood.
// The line as it now stands is: `made`, the bytes the passes hold, and
// ReportLine from `read` on.
struct PlaceholderPassState {
  std::uint32_t dollars;                // a run of "$" held back: each may still begin a placeholder
  std::vector<std::uint32_t> inserted;  // where the reading of each text inserted stands, innermost last
  bool passesOver;                      // the search goes on after an inserted text
};
struct PlaceholderPassesState {
  PlaceholderPassState passes[kPlaceholderPassCount];
  int handedTo;  // the pass holding `handed`, a byte it has still to take; -1 for none
  char handed;
  std::size_t read;       // how much of ReportLine the first pass has read
  std::size_t lineSize;   // the length of the line as it now stands
  std::size_t untouched;  // before the first replacement: how many bytes came out as they went in
  bool edited;            // some replacement was made: the line is in `made`
  std::size_t written;    // once edited, how much of `made` is the line's so far
  Bytes made;
};
extern PlaceholderPassesState Placeholders;

// Every variable back to its value at start, as a new process has them,
// doskit's register records included.
void ResetProgramState();
