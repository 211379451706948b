// A temporary folder of the test's own, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace velra_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  std::filesystem::path const& path() const { return path_; }
  std::string file(std::string const& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for fixtures.
std::string readFile(std::filesystem::path const& p);
void writeFile(std::filesystem::path const& p, std::string const& content);

// Paths of the repository's fixtures and of the real-data folder. A test that
// needs a file of that folder asks requireDataFile (support/data_file.h),
// which skips when the file is missing; sharedDataPath only names the path.
std::filesystem::path fixturePath(std::string const& rel);
std::filesystem::path sharedDataPath(std::string const& rel);

}  // namespace velra_test
