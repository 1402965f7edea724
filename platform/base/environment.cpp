/*
 * Keeps the command line in three forms, all set by SetCommandArguments, and looks up environment
 * entries. The getters return references to these stored values, which a later SetCommandArguments
 * changes.
 */
#include "platform/base/environment.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

Bytes commandTail;
Bytes typedCommandTail;
std::vector<Bytes> commandArguments;

}  // namespace

void SetCommandArguments(int argc, const char* const* argv) {
  Bytes raw;
  commandArguments.clear();
  for (int i = 1; i < argc; ++i) {
    commandArguments.emplace_back(argv[i]);
    // Decided by the argument's number, not by whether `raw` is empty, so an empty argument still
    // gets its separating blank.
    if (i > 1) raw.push_back(' ');
    raw.append(argv[i]);
  }
  commandTail = ReadCommandTail(raw);
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  // Reading the tail drops bytes only at the two ends, so the same start and length pick out the
  // typed form: "  ab" gives "AB" and "ab".
  typedCommandTail = raw.substr(start, commandTail.size());
}

Bytes ReadCommandTail(const Bytes& raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  Bytes tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\0') break;
    tail.push_back(UpperAsciiByte(c));
  }
  return tail;
}

const Bytes& CommandTail() { return commandTail; }

const Bytes& TypedCommandTail() { return typedCommandTail; }

const std::vector<Bytes>& CommandArguments() { return commandArguments; }

namespace {

// An entry matches when it begins with the name, byte for byte, and "="
// follows; its value is the rest, unchanged.
bool EntryValue(std::string_view entry, const Bytes& name, Bytes& value) {
  // The size test comes first, so that the byte after the name exists. "PATH" does not match
  // "PATHS=x", where S stands in place of "=".
  if (entry.size() <= name.size() || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '=') {
    return false;
  }
  value = Bytes(entry.substr(name.size() + 1));
  return true;
}

}  // namespace

Bytes EnvironmentValue(const Bytes& name) {
  Bytes value;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (EntryValue(*entry, name, value)) return value;
  }
  return Bytes();
}
