/*
 * Recognises a lone flag and prints the version line.
 */
#include "platform/base/linux_flags.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/base/system_calls.h"

#ifndef PRUVO_VERSION
#define PRUVO_VERSION "0.0"
#endif

LinuxFlag LinuxFlagOf(int argc, const char* const* argv) {
  // A flag beside other arguments is not a flag, so "--help x" gives None.
  if (argc != 2 || argv[1] == nullptr) return LinuxFlag::None;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h" || word == "/?") return LinuxFlag::Help;
  if (word == "--version") return LinuxFlag::Version;
  return LinuxFlag::None;
}

// WriteAll's result is dropped, so a failed write goes unreported.
void PrintVersionLine() {
  const std::string line = std::string("pruvo ") + PRUVO_VERSION + " (PRUVO v1B)\n";
  WriteAll(STDOUT_FILENO, line);
}
