// Reading what a redirected run printed: its lines, the dated error lines
// and the report lines among them.
#pragma once

#include <string>
#include <vector>

// The lines of `output`, each without its CR LF; a last line without one is
// dropped.
std::vector<std::string> OutputLines(const std::string& output);

// The number of a dated error line ("MM-DD-YYYY HH:MM:SS Error N "); 0 when
// `line` is not one.
int ErrorLineNumber(const std::string& line);

// The numbers of every dated error line in `output`, in order.
std::vector<int> ErrorNumbers(const std::string& output);

// `output` with the date and time of each dated error line blanked (as
// "#"), for comparing the output of two runs that may straddle a second; a
// last line without CR LF is dropped.
std::string WithoutErrorTimes(const std::string& output);

// How many lines of `output` begin with "Unable to move ".
int MoveLineCount(const std::string& output);

// The name fields (the first 13 columns, trailing blanks cut) of the lines
// that are neither the banner, nor error lines, nor move lines: one per
// file the scan reported.
std::vector<std::string> ReportedNames(const std::string& output);

// The lines after the banner, each dated error line shown as "error N" (its
// date and time come from the clock).
std::vector<std::string> ShownLines(const std::string& output);
