/*
 * Builds a command line whose arguments a shell takes literally.
 */
#include "scan/shell_words.h"

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string PruvoCommand(const std::vector<std::string>& words) {
  std::string command = "pruvo";
  for (const std::string& word : words) command += " " + ShellQuoted(word);
  return command;
}
