/*
 * Gives tests a folder of their own, deleted with the object, and small helpers to read and write
 * whole files and to locate fixtures and shared data.
 */
#include "support/temp_dir.h"

#include "support/data_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace velra_test {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "velra-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Errors go to ec, since a throw from a destructor would end the test program.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, and so would the permission change: without the second test a
    // link could alter a folder outside this one.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The walk visits what is inside path_ but not path_ itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string readFile(std::filesystem::path const& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(std::filesystem::path const& p, std::string const& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

std::filesystem::path fixturePath(std::string const& rel) {
  return std::filesystem::path(VELRA_TEST_FIXTURES_DIR) / rel;
}

std::filesystem::path sharedDataPath(std::string const& rel) {
  return velra_data::dataPath(rel);
}

}  // namespace velra_test
