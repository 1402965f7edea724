/*
 * Holds the command tail, reads the environment and runs the program's end. EndProgram throws, so
 * it can leave from any call depth, and FinishProcess does the closing steps in their order.
 */
#include "platform/process.h"

#include "platform/console.h"
#include "platform/file_services.h"
#include "platform/keyboard.h"

extern char** environ;

namespace {

Bytes commandTail;

}  // namespace

void SetCommandArguments(int argc, const char* const* argv) {
  Bytes raw;
  for (int i = 1; i < argc; ++i) {
    // Arguments that hold blanks are not quoted: "a b" and "c" give A B C.
    if (i > 1) raw.push_back(' ');
    raw.append(argv[i]);
  }
  commandTail = ReadCommandTail(raw);
}

Bytes ReadCommandTail(const Bytes& raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  Bytes tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\0') break;
    tail.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return tail;
}

const Bytes& CommandTail() { return commandTail; }

Bytes EnvironmentLookup(const std::vector<Bytes>& entries, const Bytes& name) {
  for (const Bytes& entry : entries) {
    // The length test keeps the index of '=' inside the entry, and the '=' test keeps PATH from
    // matching PATHEXT=. An entry with nothing after '=' gives the same empty text as no entry.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return Bytes();
}

Bytes EnvironmentValue(const Bytes& name) {
  // Walks the block in place: the first matching entry wins, as DOS reads it.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const Bytes text(*entry);
    if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
        text[name.size()] == '=') {
      return text.substr(name.size() + 1);
    }
  }
  return Bytes();
}

void EndProgram() {
  ConsoleFlush();
  throw ProgramEnded{};
}

int FinishProcess() {
  CloseAllFiles();
  ConsoleFlush();
  KeyboardRestore();
  return 0;
}
