/*
 * Builds the pieces that end-to-end tests share: the expected output texts, the directory trees
 * they scan, and a run of the binary with its drive D: mapped through the environment. The
 * overload that takes a TempDir only passes its path on and keeps the default time limit.
 */
#include "tests/support/e2e.h"

std::string BannerText() { return std::string(35, ' ') + "PRUVO v1B\r\n"; }

BinaryRun RunOnDrive(const TempDir& drive, const std::vector<std::string>& arguments,
                     const std::string& input,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
  return RunOnDrive(drive.path(), arguments, input, environment);
}

BinaryRun RunOnDrive(const std::string& driveRoot, const std::vector<std::string>& arguments,
                     const std::string& input,
                     const std::vector<std::pair<std::string, std::string>>& environment,
                     int timeoutSeconds) {
  BinaryOptions options;
  options.arguments = arguments;
  options.input = input;
  options.environment = environment;
  options.environment.emplace_back("PRUVO_DRIVES", "D=" + driveRoot);
  options.timeoutSeconds = timeoutSeconds;
  return RunPruvoBinary(options);
}

void MakeEntries(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, bytes] : files) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) dir.MakeDir(name.substr(0, slash));
    // Without a slash, npos + 1 wraps to 0 and the whole name is compared; "OUT/keep" makes OUT
    // and writes nothing.
    if (name.substr(slash + 1) != "keep") dir.WriteFile(name, bytes);
  }
}

std::string ReportLineText(const std::string& name, const std::string& rest) {
  std::string field = name;
  // Pads "A.GIF" with 8 blanks, and would cut a name longer than 13.
  field.resize(13, ' ');
  return field + rest + "\r\n";
}
