// Shared pieces of the end-to-end tests: a picture directory mapped as drive
// D:, and the texts every run prints first.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

// The banner as a redirected run prints it: row 1, columns 36 to 44.
std::string BannerText();

// Runs the binary with drive D: mapped to `drive`'s directory, `arguments`
// on the command line and `input` as standard input (by default one byte per
// file for up to 1000 files, none of them Escape).
BinaryRun RunOnDrive(const TempDir& drive, const std::vector<std::string>& arguments,
                     const std::string& input = std::string(1000, 'n'),
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

// The same with drive D: mapped to the host directory `driveRoot`, and a
// time limit of `timeoutSeconds` for the run.
BinaryRun RunOnDrive(const std::string& driveRoot, const std::vector<std::string>& arguments,
                     const std::string& input = std::string(1000, 'n'),
                     const std::vector<std::pair<std::string, std::string>>& environment = {},
                     int timeoutSeconds = BinaryOptions{}.timeoutSeconds);

// Writes each of `files` (a relative path and its bytes) in `dir`, making
// its directories first; a path whose last name is "keep" makes only its
// directory.
void MakeEntries(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files);

// The report line of one file: the name in 13 columns, then `rest`, CR LF.
std::string ReportLineText(const std::string& name, const std::string& rest);
