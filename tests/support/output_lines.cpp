/*
 * Splits captured output at CR LF and sorts the lines into dated error lines, move lines and the
 * rest. ErrorLineNumber decides what an error line is, and the functions that list, count out or
 * rewrite errors rely on its 0 for every other line.
 */
#include "tests/support/output_lines.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Running past the end of the text counts as no digit, so callers need not check the length first.
bool DigitsAt(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t at = from; at < from + count; ++at) {
    if (at >= text.size() || !Digit(text[at])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only a found CR LF closes a line: "a\r\nb" gives just "a".
  for (std::size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(output.substr(start, end - start));
  }
  return lines;
}

int ErrorLineNumber(const std::string& line) {
  // MM-DD-YYYY HH:MM:SS Error N : 26 characters, the digits, one blank.
  const std::string word = " Error ";
  // The shortest match has 26 characters, one digit and the blank, 28 in all; this also covers the
  // fixed positions read below.
  if (line.size() < 28 || line.back() != ' ') return 0;
  if (!DigitsAt(line, 0, 2) || line[2] != '-' || !DigitsAt(line, 3, 2) || line[5] != '-' ||
      !DigitsAt(line, 6, 4) || line[10] != ' ' || !DigitsAt(line, 11, 2) || line[13] != ':' ||
      !DigitsAt(line, 14, 2) || line[16] != ':' || !DigitsAt(line, 17, 2) ||
      line.compare(19, word.size(), word) != 0) {
    return 0;
  }
  // The length without the blank and the 26 characters before the number: a line of 29 leaves 2
  // digits.
  const std::size_t digits = line.size() - 1 - 26;
  // At most three digits pass, so stoi cannot overflow.
  if (digits < 1 || digits > 3 || !DigitsAt(line, 26, digits)) return 0;
  return std::stoi(line.substr(26, digits));
}

std::vector<int> ErrorNumbers(const std::string& output) {
  std::vector<int> numbers;
  for (const std::string& line : OutputLines(output)) {
    if (const int number = ErrorLineNumber(line)) numbers.push_back(number);
  }
  return numbers;
}

int MoveLineCount(const std::string& output) {
  int count = 0;
  for (const std::string& line : OutputLines(output)) {
    if (line.rfind("Unable to move ", 0) == 0) ++count;
  }
  return count;
}

std::vector<std::string> ReportedNames(const std::string& output) {
  std::vector<std::string> names;
  const std::vector<std::string> lines = OutputLines(output);
  for (std::size_t index = 1; index < lines.size(); ++index) {  // line 0 is the banner
    const std::string& line = lines[index];
    if (ErrorLineNumber(line) != 0 || line.rfind("Unable to move ", 0) == 0) continue;
    // Cuts at 13 even if text follows; a shorter line is taken whole, and an empty one gives an
    // empty name.
    std::string name = line.substr(0, 13);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> ShownLines(const std::string& output) {
  std::vector<std::string> lines = OutputLines(output);
  if (!lines.empty()) lines.erase(lines.begin());
  for (std::string& line : lines) {
    if (const int number = ErrorLineNumber(line)) line = "error " + std::to_string(number);
  }
  return lines;
}

std::string WithoutErrorTimes(const std::string& output) {
  std::string result;
  for (std::string line : OutputLines(output)) {
    // The date and time are 19 characters and become 19 '#', so the rest of the line keeps its
    // columns.
    if (ErrorLineNumber(line) != 0) line.replace(0, 19, 19, '#');
    result += line + "\r\n";
  }
  return result;
}
