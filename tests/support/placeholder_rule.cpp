/*
 * Replaces a two-character placeholder throughout a line, either rescanning inserted text or
 * skipping it.
 */
#include "tests/support/placeholder_rule.h"

bool WrittenPass(std::string& line, const std::string& placeholder, const std::string& text,
                 std::size_t cap) {
  for (std::size_t made = 0;; ++made) {
    const std::size_t at = line.find(placeholder);
    if (at == std::string::npos) return true;
    // Tested after the search, so a pass needing exactly `cap` replacements still succeeds.
    if (made == cap) return false;
    line.replace(at, 2, text);
  }
}

void PassSearchingOn(std::string& line, const std::string& placeholder, const std::string& text) {
  for (std::size_t at = line.find(placeholder); at != std::string::npos;
       at = line.find(placeholder, at + text.size())) {
    line.replace(at, 2, text);
  }
}

// A line of 10 characters allows 280.
std::size_t ReplacementCap(const std::string& line) { return 8 * line.size() + 200; }
