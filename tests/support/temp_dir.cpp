/*
 * Gives each test a directory of its own, made by the constructor and removed with its contents by
 * the destructor. The other methods take paths relative to it and turn them into full ones through
 * At.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string TemporaryRoot() {
  const char* chosen = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return chosen != nullptr && chosen[0] != '\0' ? chosen : "/tmp";
}

TempDir::TempDir() {
  std::string pattern = TemporaryRoot() + "/pruvo-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + TemporaryRoot());
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write and search permission that a test took away, so
  // everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory and chmod both follow links, so without the second test a link could change the
    // mode of a directory outside.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // Done before the iterator moves on, since that step opens the directory to descend into it.
      chmod(it->path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::At(const std::string& relative) const {
  return relative.empty() ? path_ : path_ + "/" + relative;
}

void TempDir::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(At(relative));
}

void TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(At(relative), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + At(relative));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(At(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& relative) const {
  struct stat info {};
  // lstat looks at the name itself, so a dangling link exists too.
  return lstat(At(relative).c_str(), &info) == 0;
}

std::vector<std::string> TempDir::List(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(At(relative), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}
