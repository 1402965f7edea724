/*
 * Turns the state a finished run leaves behind into closing hints and a one-line summary.
 * ClosingHints() reads the tally, the last find result and the redirected-input record, and from
 * them chooses which helpers run; the helpers change none of that state and only build text for
 * Hint(). It has to run after the scan, since the counts and FindResult are taken as final. The
 * summary goes to HintsFinish() last, after the other hints have been given.
 */
#include "scan/closing_hints.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/environment.h"
#include "platform/console/console.h"
#include "platform/console/hints.h"
#include "platform/console/keyboard.h"
#include "platform/int21/dos_form.h"
#include "scan/command_hints.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"
#include "scan/shell_words.h"

namespace {

constexpr std::int16_t kFindOutOfMemory = 8;

// Zero takes the plural as well: 0 gives "0 files", 1 gives "1 file".
std::string Files(long count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// The user's command with the spec replaced by `spec`.
std::string CommandWithSpec(const std::string& spec) {
  // The two calls must refer to one and the same container, or the iterators would not form a
  // range. The words are copied because words[0] is overwritten below.
  std::vector<std::string> words(CommandArguments().begin(), CommandArguments().end());
  // A run without arguments still needs a slot for the spec, or words[0] would lie outside the
  // vector.
  if (words.empty()) words.emplace_back();
  words[0] = spec;
  return PruvoCommand(words);
}

// Goes from the most particular cause to the most general and gives exactly one hint: memory, then
// drive or directory, then a spec that can match no file, then a plain mismatch.
void NothingFoundHint() {
  const SpecCheck check = CheckSpec(SearchSpec);
  const std::string spec = SearchSpec;
  // Comes before the checks of the spec, because a search that ran out of memory says nothing
  // about whether the spec is right.
  if (Tally.firstFindResult == kFindOutOfMemory) {
    Hint("out of memory", "not enough memory to search " + spec + "; the search stops here");
    return;
  }
  switch (check.trouble) {
    case SpecTrouble::NoSuchDrive: {
      const std::string letter(1, check.drive);
      const std::string& mapped = check.mappedDirectory;
      const Bytes home = EnvironmentValue("HOME");
      // Only "~" alone or "~/..." can be mended from HOME. The ~ is cut off and HOME put in its
      // place: with HOME=/home/me, "~/pics" becomes "/home/me/pics". With HOME empty the next
      // branch reports the mapping as it stands.
      if ((mapped == "~" || mapped.rfind("~/", 0) == 0) && !home.empty()) {
        Hint("nothing found", "nothing was found for '" + spec + "': PRUVO_DRIVES maps drive " + letter +
                                  ": to '" + mapped +
                                  "', and the shell expands ~ neither inside quotes nor after " + letter +
                                  "=: write the whole path, as in PRUVO_DRIVES=" +
                                  ShellQuoted(letter + "=" + home + mapped.substr(1)));
      } else if (!mapped.empty()) {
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
  // The empty test must come first, as back() on an empty string is undefined.
  const bool endsInBackslash = !spec.empty() && spec.back() == '\\';
  // Without a final backslash the spec must be free of wildcards and name a directory; a pattern
  // that merely matches nothing goes on to the general hint.
  if (endsInBackslash || (spec.find_first_of("*?") == std::string::npos && NamesDirectory(SearchSpec))) {
    const std::string wildcard = spec + (endsInBackslash ? "" : "\\") + "*.GIF";
    Hint("nothing found", "nothing was found for '" + spec + "': " +
                              (endsInBackslash ? "a spec that ends in a backslash finds nothing"
                                               : "it is a directory, and a search finds files only") +
                              "; to find the files in it: " + CommandWithSpec(wildcard));
    return;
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

// Standard input a file or a pipe that gave more than one key repeated,
// and that the run did not read to its end: its bytes were taken as keys,
// as in a loop that reads a list and runs the program inside. One key
// repeated (yes, or a file made of its output) is input meant as keys.
void InputNotKeysHint() {
  const RedirectedInput& input = RedirectedInputTaken();
  // Both conditions are needed: input of which nothing was taken did no harm, and a single
  // repeated key is how yes answers the prompts.
  if (input.bytesTaken == 0 || !input.variedKeys) return;
  const std::vector<std::string> words(CommandArguments().begin(), CommandArguments().end());
  const std::string bytes = std::to_string(input.bytesTaken) + (input.bytesTaken == 1 ? " byte" : " bytes");
  const std::string what =
      std::string(input.regularFile ? "a file" : "a pipe") + " that gives more than one key";
  Hint("input not keys", "standard input is " + what + ", and " + bytes +
                             " of it were read as keystrokes, one per file; give the program its keys from a "
                             "terminal, " +
                             PruvoCommand(words) + " </dev/tty, or from yes: yes | " + PruvoCommand(words));
}

// Standard output redirected: report lines hold the bytes of the headers as
// they are, which text tools take for line ends or binary data.
void ControlBytesHint() {
  // On a terminal there is no output file or pipe for grep or cat to read, so the advice would not
  // apply.
  if (Tally.linesWithControlBytes == 0 || ConsoleIsTerminal()) return;
  const int lines = Tally.linesWithControlBytes;
  Hint("control bytes",
       std::to_string(lines) + (lines == 1 ? " report line holds" : " report lines hold") +
           " control bytes (NUL, CR, LF, ESC ...) from the files' headers, as the transcript "
           "has them: grep -a reads such output as text, cat -v shows the bytes");
}
std::string Summary() {
  // An empty text stands for a run that ended before its search began, where a row of zeros would
  // look like a scan that found nothing.
  if (!Tally.searchStarted) return std::string();
  return Files(Tally.reported) + " reported, " + std::to_string(Tally.moved) + " moved, " +
         std::to_string(Tally.refreshed) + " refreshed, " + std::to_string(Tally.errors) +
         (Tally.errors == 1 ? " error" : " errors");
}

}  // namespace

void ClosingHints() {
  if (!HintsActive()) return;
  try {
    // A spec that already got a hint at the start is left out here, so that one mistake is not
    // explained twice.
    if (Tally.searchStarted && Tally.filesTaken == 0 && Tally.firstFindResult != 0 && !SpecHinted()) {
      NothingFoundHint();
    }
    // FindResult 0 means that the last find still gave a file, so the end of input cut the scan
    // short. If the search had already run out, the end of input stopped nothing, and the other
    // branch looks at what the bytes were.
    if (Tally.searchStarted && InputEndedTheProgram() && FindResult == 0) {
      InputEndedHint();
    } else if (Tally.searchStarted) {
      InputNotKeysHint();
    }
    ControlBytesHint();
    if (Tally.escapeStopped && HintsOnTerminal()) {
      Hint("escape", "Escape stopped the scan after " + Files(Tally.filesTaken));
    }
    HintsFinish(Summary());
  } catch (...) {
    // Hints that cannot be made are lost; the run is over.
  }
}
