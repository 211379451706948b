/*
 * Checks that Files::replaceFile swaps a file's whole content by way of a temporary file and a
 * rename, and that a failure leaves the old content and no temporary behind. The result converts
 * to bool and carries the stage that failed, the error text and the temporary's path. Each test
 * works in its own directory and ends by checking what is left there.
 */
#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Files::ReplaceResult;
using velra_test::readFile;
using velra_test::writeFile;

// Keeps only the permission, set-id and sticky bits; a failed stat leaves the zeroed struct and so
// gives 0.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Besides names holding .tmp., a wrong count fails too, so leftovers under another name also show
// up.
bool onlyThese(const fs::path& folder, std::size_t count) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp.") != std::string::npos) return false;
    ++n;
  }
  return n == count;
}

TEST(ReplaceFile, NewAndExistingFiles) {
  velra_test::TempDir dir;
  const fs::path target = dir.path() / "list.txt";
  // With the mask fixed, a new file's mode is known: 0666 without 022 is 0644.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(Files::replaceFile(target.string(), "1,\n"));
  EXPECT_EQ(readFile(target), "1,\n");
  EXPECT_EQ(modeOf(target), 0644u);

  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(Files::replaceFile(target.string(), ""));
  EXPECT_EQ(readFile(target), "");
  EXPECT_EQ(modeOf(target), 0600u);  // the old file's bits
  ::umask(mask);
  EXPECT_TRUE(onlyThese(dir.path(), 1));
}

TEST(ReplaceFile, ALinkStaysAndItsFileIsReplaced) {
  velra_test::TempDir dir;
  fs::create_directories(dir.path() / "real");
  const fs::path file = dir.path() / "real/list.txt";
  writeFile(file, "old");
  const fs::path link = dir.path() / "link.txt";
  fs::create_symlink(file, link);
  ASSERT_TRUE(Files::replaceFile(link.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(file), "new");
  EXPECT_TRUE(onlyThese(dir.path() / "real", 1));
}

TEST(ReplaceFile, FailuresKeepTheOldFileAndLeaveNoTemporary) {
  velra_test::TempDir dir;
  struct Case {
    const char* name;
    std::string path;
    ReplaceResult::Stage stage;
  };
  fs::create_directories(dir.path() / "folder/inside");
  const Case cases[] = {
      {"missing folder", (dir.path() / "none/list.txt").string(), ReplaceResult::Stage::open},
      {"a folder in the way", (dir.path() / "folder").string(), ReplaceResult::Stage::rename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplaceResult result = Files::replaceFile(c.path, "text");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.stage, c.stage);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists(result.temporary));
  }
  EXPECT_TRUE(onlyThese(dir.path(), 1));

  // A full disk: the write stops at the file-size limit.
  const fs::path target = dir.path() / "backup.txt";
  writeFile(target, "keep");
  // The lowered hard limit cannot be raised again without privilege, so it is set in a child
  // process only.
  const int code = velra_test::runInChild([&] {
    // SIGXFSZ would end the child by default; when it is ignored, writing past 16 bytes fails with
    // an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    const ReplaceResult result = Files::replaceFile(target.string(), std::string(1000, 'x'));
    return result.stage == ReplaceResult::Stage::write && result.error == "File too large" ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(target), "keep");
  // The two entries are folder and backup.txt.
  EXPECT_TRUE(onlyThese(dir.path(), 2));
}

}  // namespace
