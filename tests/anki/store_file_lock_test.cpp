/*
 * Checks that two locks on one database file notice each other whatever path names the file, and
 * that private databases lock nothing. A first lock must report alone(), share() is called on it,
 * and only then is a second lock made and asked. The "-lock" names found on disk show which path
 * was resolved.
 */
#include "anki/store_file_lock.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Anki::StoreFileLock;

// Runs in `folder` and comes back, so relative names land there.
struct InFolder {
  explicit InFolder(fs::path const& folder) : previous(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous); }
  fs::path previous;
};

TEST(StoreFileLock, SecondStoreOnTheSameFileIsNotAloneHoweverItIsNamed) {
  velra_test::TempDir dir;
  const std::string store = dir.file("anki.db3");
  velra_test::writeFile(store, "");
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink(store, dir.path() / "link.db3");
  // A relative link target is resolved from the link's own folder, so this one means
  // sub/../anki.db3, the store itself.
  fs::create_symlink("../anki.db3", dir.path() / "sub" / "relative-link.db3");
  const InFolder here(dir.path() / "sub");

  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"absolute link", dir.file("link.db3")},
      {"relative link", "relative-link.db3"},
      {"dotted path", "../sub/../anki.db3"},
      {"relative name", "../anki.db3"},
  };
  // Both locks end with each pass, so the next `first` can be alone again.
  for (const Case& c : cases) {
    StoreFileLock first(store);
    ASSERT_TRUE(first.alone()) << c.name;
    first.share();
    StoreFileLock second(c.path);
    EXPECT_FALSE(second.alone()) << c.name;
  }
  EXPECT_TRUE(fs::exists(store + "-lock"));
  EXPECT_FALSE(fs::exists(dir.path() / "link.db3-lock"));
  EXPECT_FALSE(fs::exists(dir.path() / "sub" / "relative-link.db3-lock"));
}

TEST(StoreFileLock, LinkToAFileNotYetMadeLocksWhereTheFileWillBe) {
  velra_test::TempDir dir;
  // The link dangles: later.db3 is not created in this test, so its path must be worked out
  // without the file.
  fs::create_symlink(dir.file("later.db3"), dir.path() / "link.db3");
  StoreFileLock viaLink(dir.file("link.db3"));
  ASSERT_TRUE(viaLink.alone());
  viaLink.share();
  StoreFileLock direct(dir.file("later.db3"));
  EXPECT_FALSE(direct.alone());
  EXPECT_TRUE(fs::exists(dir.file("later.db3-lock")));
}

TEST(StoreFileLock, PrivateDatabasesAreAloneAndLeaveNoLockFile) {
  velra_test::TempDir dir;
  const InFolder here(dir.path());
  for (const char* name : {":memory:", ""}) {
    StoreFileLock first(name);
    EXPECT_TRUE(first.alone()) << '"' << name << '"';
    first.share();
    StoreFileLock second(name);
    EXPECT_TRUE(second.alone()) << '"' << name << '"';
    second.share();
    // alone() turns false after share(), even where no file is locked.
    EXPECT_FALSE(second.alone());
  }
  // A lock file made from either name would land in this working folder and be seen here.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
