// The find record that a directory search writes into the transfer area,
// and the DOS date and time words of a host modification time.
//
// Layout, from the start of the transfer area: 21 bytes of search state
// (platform/dosfs/dos_search.h), the attribute byte at offset 21, the time word at
// 22, the date word at 24, the size at 26 (32 bits), and NAME.EXT ended by a
// NUL at 30. The record ends at offset 43; nothing beyond it is written, and
// neither are the name field's bytes after the NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kFindRecordSize = 43;
inline constexpr std::size_t kSearchStateSize = 21;

inline constexpr std::uint8_t kAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kAttributeHidden = 0x02;
inline constexpr std::uint8_t kAttributeSystem = 0x04;
inline constexpr std::uint8_t kAttributeDirectory = 0x10;
inline constexpr std::uint8_t kAttributeArchive = 0x20;

struct DosStamp {
  std::uint16_t time = 0;  // hour << 11 | minute << 5 | seconds / 2
  std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The DOS stamp of `seconds` since 1970 in local time. DOS dates run from
// 1 January 1980 to 31 December 2107: an earlier moment gives 1 January 1980
// 00:00:00 and a later one 31 December 2107 23:59:58. Odd seconds are
// halved down, as DOS stores them.
DosStamp DosStampOf(std::int64_t seconds);

struct FoundEntry {
  std::uint8_t attribute = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t size = 0;     // sizes past 7FFFFFFFh are written as 7FFFFFFFh
  std::string_view dosName;  // at most 12 characters
};

// Writes bytes 21 to 30 + the name's length (its NUL) of the record.
void WriteFindRecord(char* record, const FoundEntry& found);
