// A fresh directory under $TMPDIR for one test, removed with everything in
// it when the test ends. Paths given to its helpers are relative to it.
#pragma once

#include <string>
#include <vector>

// Where temporary files go: $TMPDIR, or /tmp when it is unset or empty.
std::string TemporaryRoot();

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's host path, without a trailing slash.
  const std::string& path() const { return path_; }

  // Host path of `relative` inside the directory.
  std::string At(const std::string& relative) const;

  // Makes a directory (and its parents) inside.
  void MakeDir(const std::string& relative) const;

  // Writes a file with exactly `bytes` (its directory must exist).
  void WriteFile(const std::string& relative, const std::string& bytes) const;

  // The bytes of a file; empty when it cannot be read.
  std::string ReadFile(const std::string& relative) const;

  bool Exists(const std::string& relative) const;

  // The names in a directory inside (no . and ..), sorted.
  std::vector<std::string> List(const std::string& relative = "") const;

 private:
  std::string path_;
};
