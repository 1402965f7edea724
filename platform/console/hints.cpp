/*
 * Groups hints by kind and writes them to standard error. HintsStart resets the shared state and
 * decides whether hints must wait; Hint records or counts each one and writes it at once when it
 * need not wait. HintsFinish then writes what is still owed from the same list.
 */
#include "platform/console/hints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/base/system_calls.h"
#include "platform/console/console.h"
#include "platform/console/terminal_render.h"
#include "platform/host/host_calls.h"

namespace {

constexpr char kPrefix[] = "pruvo: ";

struct HintKind {
  std::string kind;
  std::string text;
  int count = 0;
};

struct HintsState {
  bool active = false;  // only a started run gives hints
  bool terminal = false;
  bool deferred = false;
  std::vector<HintKind> kinds;
};

HintsState hints;

// Standard error and standard output reach the same terminal.
bool SameTerminalAsOutput() {
  if (!ConsoleIsTerminal() || HostCallTable.isatty(STDERR_FILENO) != 1) return false;
  struct stat output {};
  struct stat error {};
  if (fstat(STDOUT_FILENO, &output) != 0 || fstat(STDERR_FILENO, &error) != 0) return false;
  // Compares the devices the descriptors stand for, so the two match even when they were opened
  // separately.
  return output.st_rdev == error.st_rdev;
}

void WriteLine(const std::string& text) {
  // The newline is added after rendering, so the rendering never sees it.
  const std::string line = TerminalRendering(kPrefix + text) + "\n";
  WriteAll(STDERR_FILENO, line, HostCallTable.writev);
}

}  // namespace

void HintsStart() {
  hints = HintsState{};
  hints.active = true;
  hints.terminal = HostCallTable.isatty(STDERR_FILENO) == 1;
  hints.deferred = SameTerminalAsOutput();
}

void Hint(const std::string& kind, const std::string& text) {
  if (!hints.active) return;
  for (HintKind& known : hints.kinds) {
    // Only the kind is compared: the text of a later hint is discarded, even if it differs.
    if (known.kind == kind) {
      ++known.count;
      return;
    }
  }
  hints.kinds.push_back(HintKind{kind, text, 1});
  if (!hints.deferred) WriteLine(text);
}

bool HintsActive() { return hints.active; }

bool AnyHintGiven() { return !hints.kinds.empty(); }

bool HintsOnTerminal() { return hints.terminal; }

void HintsFinish(const std::string& summary) {
  ConsoleFlush();
  for (const HintKind& known : hints.kinds) {
    if (hints.deferred) {
      // Three hints of one kind with text "T" give "T (3 times)" here; below, "T" is already out,
      // so only the count follows.
      WriteLine(known.count > 1 ? known.text + " (" + std::to_string(known.count) + " times)" : known.text);
    } else if (known.count > 1) {
      WriteLine(known.kind + ": " + std::to_string(known.count) + " times in all");
    }
  }
  if (HintsOnTerminal() && AnyHintGiven() && !summary.empty()) WriteLine(summary);
}
