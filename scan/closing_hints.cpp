#include "scan/closing_hints.h"

#include <string>

#include "platform/console/hints.h"
#include "platform/console/keyboard.h"
#include "platform/int21/dos_form.h"
#include "scan/command_hints.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"

namespace {

std::string Files(int count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

void NothingFoundHint() {
  const SpecCheck check = CheckSpec(SearchSpec);
  const std::string spec = SearchSpec;
  switch (check.trouble) {
    case SpecTrouble::NoSuchDrive: {
      const std::string letter(1, check.drive);
      const std::string& mapped = check.mappedDirectory;
      if (!mapped.empty()) {
        Hint("nothing found", "nothing was found for '" + spec + "': PRUVO_DRIVES maps drive " + letter +
                                  ": to '" + mapped + "', which is not a directory here");
      } else {
        Hint("nothing found", "nothing was found for '" + spec + "': drive " + letter +
                                  ": is not mapped; map it in PRUVO_DRIVES, for example PRUVO_DRIVES='" +
                                  letter + "=/path/to/pictures'");
      }
      return;
    }
    case SpecTrouble::MissingDirectory:
      Hint("nothing found",
           "nothing was found for '" + spec + "': the directory " + check.missingPath + " does not exist");
      return;
    case SpecTrouble::None: break;
  }
  const std::string where =
      PathPrefix.empty() ? std::string("the current directory") : "'" + PathPrefix + "'";
  const std::string host = check.hostDirectory.empty() ? std::string() : " (" + check.hostDirectory + ")";
  Hint("nothing found",
       "no file in " + where + host + " matches '" + spec.substr(PathPrefix.size()) +
           "'; * and ? match as DOS does, name and extension apart: *.GIF finds every .GIF "
           "file, *.* every file; directories and names that begin with a dot are never found");
}

void InputEndedHint() {
  Hint("input ended",
       "standard input ended after " + Files(Tally.filesTaken) +
           ", so the scan stopped; input that is not a terminal is read as keystrokes, one byte "
           "per file: run it from a terminal, or give it yes |");
}

std::string Summary() {
  if (!Tally.searchStarted) return std::string();
  return Files(Tally.reported) + " reported, " + std::to_string(Tally.moved) + " moved, " +
         std::to_string(Tally.refreshed) + " refreshed, " + std::to_string(Tally.errors) +
         (Tally.errors == 1 ? " error" : " errors");
}

}  // namespace

void ClosingHints() {
  if (!HintsActive()) return;
  try {
    if (Tally.searchStarted && Tally.filesTaken == 0 && Tally.firstFindResult != 0 && !SpecHinted()) {
      NothingFoundHint();
    }
    if (Tally.searchStarted && InputEndedTheProgram() && FindResult == 0) InputEndedHint();
    HintsFinish(Summary());
  } catch (...) {
    // Hints that cannot be made are lost; the run is over.
  }
}
