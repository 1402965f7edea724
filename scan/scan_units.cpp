// The scan loop: search, header probe, write-back, colours, report line.
#include <algorithm>
#include <cstring>

#include "doskit/doskit.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/file_services.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"
#include "scan/unit_steps.h"

namespace {

constexpr char kEscape = 27;
constexpr int kNameFieldWidth = 13;

bool IsEscape(const Bytes& key) { return key.size() == 1 && key[0] == kEscape; }

// Bytes that a terminal or a text tool takes for more than a character.
bool HoldsControlBytes(const Bytes& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

Unit RunScanUnit(Unit unit) {
  switch (unit) {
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
    case Unit::BuildNameField: {
      // The name in a field of 13 columns, then the template. The store is
      // asked first, and the line is made in the buffer it already has when
      // that is big enough (nothing can fail there), so a line that cannot
      // be made leaves the previous pass's line.
      const bool withTemplate = FileInHand.headerRead;
      const std::size_t size = kNameFieldWidth + (withTemplate ? ReportTemplate.size() : 0);
      ReserveTextStore(size);
      Bytes fresh;
      Bytes& line = ReportLine.capacity() >= size ? ReportLine : fresh;
      line.assign(CurrentName, 0, kNameFieldWidth);
      line.resize(kNameFieldWidth, ' ');
      if (withTemplate) line.append(ReportTemplate);
      if (&line == &fresh) ReportLine.swap(fresh);
      return withTemplate ? Unit::FindV : Unit::PrintReport;
    }
    case Unit::PrintReport:
      ConsolePrintLine(ReportLine);
      ++Tally.reported;
      if (HoldsControlBytes(ReportLine)) ++Tally.linesWithControlBytes;
      return Unit::ContinueSearch;
    case Unit::ContinueSearch: FindNext(FindResult); return Unit::BackToLoopTest;
    case Unit::BackToLoopTest: return Unit::LoopTest;
    case Unit::EndAfterScan: return Unit::Finished;
    default: return Unit::Finished;
  }
}
