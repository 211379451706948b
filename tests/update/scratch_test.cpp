#include "update/scratch.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;
using velra_test::ChildOptions;
using velra_test::runInChild;
using velra_test::ScopedEnv;
using velra_test::TempDir;

namespace {

std::string deadPid() { return std::to_string(velra_test::endedProcessId()); }

std::string ownPid() { return std::to_string(::getpid()); }

unsigned modeOf(fs::path const& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::string userRootName() { return fmt::format("VelraDesk-{}", ::geteuid()); }

// Points the temporary folder, and so the scratch root, into a test folder.
struct ScratchHome {
  TempDir tmp;
  ScopedEnv env{"TMPDIR", tmp.path().c_str()};
  fs::path sharedRoot() const { return tmp.path() / "VelraDesk"; }
};

}  // namespace

TEST(ScratchSweep, KeepsRunningProcessesAndRemovesTheRest) {
  TempDir dir;
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  velra_test::writeFile(outside / "keep.bin", std::string(4096, 'k'));
  fs::path r = dir.path() / "root";
  fs::create_directories(r);

  struct Case {
    std::string name;
    bool folder;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"1", true, true},                      // init always runs
      {ownPid(), true, true},
      {deadPid(), true, false},
      {"old", true, false},
      {"x.tmp", false, false},
      {"12a", true, false},
      {"123456789012345678901", true, false},  // too many digits for 64 bits
      {"0", true, false},                      // would address our process group
      {"18446744073709551615", false, false},  // fits 64 bits, no process id
      {"99999999", true, false},               // above the largest process id
  };
  for (auto const& c : cases) {
    if (c.folder) fs::create_directories(r / c.name);
    else velra_test::writeFile(r / c.name, "");
  }
  // Sizes: the dead process left a sparse file and a nested one.
  fs::path dead = r / cases[2].name;
  velra_test::writeFile(dead / "big.part", "");
  fs::resize_file(dead / "big.part", 1572864);
  fs::create_directories(dead / "sub");
  velra_test::writeFile(dead / "sub" / "n.tmp", std::string(100, 'n'));
  velra_test::writeFile(r / "x.tmp", std::string(10, 'x'));
  // A link to a folder elsewhere goes, but nothing below it is touched or counted.
  fs::create_directory_symlink(outside, r / "link");

  tinylog::Capture cap;
  Scratch::SweepResult res = Scratch::sweep(r);

  for (auto const& c : cases) EXPECT_EQ(fs::exists(r / c.name), c.kept) << c.name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(r / "link")));
  EXPECT_TRUE(fs::exists(outside / "keep.bin"));
  EXPECT_EQ(res.removed, 9u);
  EXPECT_EQ(res.bytes, 1572864u + 100u + 10u);
  EXPECT_EQ(res.stillInUse, 0u);
  EXPECT_EQ(cap.texts(tinylog::info),
            std::vector<std::string>{"Scratch: removed 9 leftover folder(s), 1.5 MB, from "
                                     "processes no longer running\n"});
}

TEST(ScratchSweep, NothingToRemoveLogsNothing) {
  TempDir dir;
  fs::create_directories(dir.path() / ownPid());
  fs::create_directories(dir.path() / "1");
  TempDir other;
  velra_test::writeFile(other.path() / "plain", "");

  tinylog::Capture cap;
  struct Case {
    fs::path folder;
  };
  const Case cases[] = {{dir.path()}, {other.path() / "absent"}, {other.path() / "plain"}, {{}}};
  for (auto const& c : cases) {
    Scratch::SweepResult res = Scratch::sweep(c.folder);
    EXPECT_EQ(res.removed + res.bytes + res.stillInUse, 0u) << c.folder;
  }
  EXPECT_TRUE(cap.texts().empty());
  EXPECT_TRUE(fs::exists(dir.path() / ownPid()));
}

TEST(ScratchSweep, CountsEntriesItMayNotRemove) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::path r = dir.path() / "root";
  fs::create_directories(r / "locked");
  velra_test::writeFile(r / "locked" / "held.tmp", "held");
  fs::create_directories(r / "free");
  velra_test::writeFile(r / "free" / "f.tmp", "free");
  if (::geteuid() == 0) {
    // The sweep runs as nobody: the root and "free" are its own, "locked" is root's.
    ASSERT_EQ(::chown(r.c_str(), velra_test::kNobody, velra_test::kNobody), 0);
    ASSERT_EQ(::chown((r / "free").c_str(), velra_test::kNobody, velra_test::kNobody), 0);
    ASSERT_EQ(::chown((r / "free" / "f.tmp").c_str(), velra_test::kNobody, velra_test::kNobody),
              0);
  } else {
    fs::permissions(r / "locked", fs::perms::owner_write, fs::perm_options::remove);
  }

  int code = runInChild(
      [&] {
        tinylog::Capture cap;
        Scratch::SweepResult res = Scratch::sweep(r);
        if (res.removed != 1 || res.stillInUse != 1 || res.bytes != 4) return 1;
        auto info = cap.texts(tinylog::info);
        if (info != std::vector<std::string>{"Scratch: removed 1 leftover folder(s), 0.0 MB, "
                                             "from processes no longer running; 1 still in "
                                             "use, left for next time\n"})
          return 2;
        return 0;
      },
      ChildOptions{.asNobody = true});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(r / "locked" / "held.tmp"));
  EXPECT_FALSE(fs::exists(r / "free"));
}

TEST(ScratchFolders, ProcessFolderIsPrivateAndReleased) {
  ScratchHome home;
  Scratch::releaseMine();  // nothing made yet: nothing to do
  EXPECT_EQ(Scratch::root(), home.sharedRoot());
  EXPECT_FALSE(fs::exists(home.sharedRoot()));

  fs::path mine = Scratch::mine();
  EXPECT_EQ(mine, home.sharedRoot() / ownPid());
  EXPECT_EQ(Scratch::mine(), mine);  // an existing folder is no error
  EXPECT_EQ(modeOf(home.sharedRoot()) & 077, 0u);
  EXPECT_EQ(modeOf(mine) & 077, 0u);

  std::string file = Scratch::newFile("dict");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(fs::path(file).parent_path(), mine);
  EXPECT_EQ(modeOf(file) & 077, 0u);
  EXPECT_EQ(fs::file_size(file), 0u);

  Scratch::releaseMine();
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(home.sharedRoot()));
}

TEST(ScratchFolders, JobsNestOnTheirThread) {
  ScratchHome home;
  fs::path mine = Scratch::mine();
  auto folderOf = [](std::string const& f) { return fs::path(f).parent_path(); };

  auto outer = std::make_unique<Scratch::Job>("dictionary");
  ASSERT_FALSE(outer->path.empty());
  EXPECT_EQ(outer->path.parent_path(), mine);
  EXPECT_EQ(outer->path.filename().string().rfind("dictionary-", 0), 0u);
  EXPECT_EQ(outer->previous, nullptr);
  fs::path innerPath;
  {
    Scratch::Job inner("unpack");
    innerPath = inner.path;
    EXPECT_EQ(inner.previous, outer.get());
    std::string a = Scratch::newFile("dict");
    EXPECT_EQ(folderOf(a), inner.path);
    EXPECT_EQ(fs::path(a).filename().string().rfind("dict-", 0), 0u);
    EXPECT_EQ(fs::path(a).extension(), ".tmp");

    // Another thread has no job: its files go to the process folder.
    std::string other;
    std::thread([&] { other = Scratch::newFile("t"); }).join();
    EXPECT_EQ(folderOf(other), mine);

    EXPECT_NE(Scratch::newFile("dict"), a);  // the counter never repeats a name
  }
  EXPECT_FALSE(innerPath.empty());
  EXPECT_FALSE(fs::exists(innerPath));
  std::string b = Scratch::newFile("dict");
  EXPECT_EQ(folderOf(b), outer->path);

  fs::path outerPath = outer->path;
  outer.reset();
  EXPECT_FALSE(fs::exists(outerPath));
  EXPECT_EQ(folderOf(Scratch::newFile("dict")), mine);
}

TEST(ScratchFolders, JobWithoutFolderFallsBackToProcessFolder) {
  ScratchHome home;
  fs::path mine = Scratch::mine();
  velra_test::writeFile(mine / "blocker", "");
  Scratch::Job job("blocker/inner");
  EXPECT_TRUE(job.path.empty());
  EXPECT_EQ(fs::path(Scratch::newFile("dict")).parent_path(), mine);
}

TEST(ScratchFolders, NoTemporaryFolderMeansNoScratch) {
  TempDir dir;
  ScopedEnv env("TMPDIR", (dir.path() / "absent").c_str());
  EXPECT_TRUE(Scratch::root().empty());
  EXPECT_TRUE(Scratch::mine().empty());
  Scratch::Job job("dictionary");
  EXPECT_TRUE(job.path.empty());
  EXPECT_EQ(Scratch::newFile("dict"), "");
  Scratch::SweepResult res = Scratch::sweep();
  EXPECT_EQ(res.removed + res.stillInUse, 0u);
}

TEST(ScratchFolders, NewFileNeverOpensWhatIsAlreadyThere) {
  ScratchHome home;
  fs::path mine = Scratch::mine();
  std::string first = Scratch::newFile("a");  // a-<n>.tmp: the next name is b-<n+1>.tmp
  std::string stem = fs::path(first).stem().string();
  std::uint64_t n = std::stoull(stem.substr(2));
  fs::path victim = home.tmp.path() / "victim";
  velra_test::writeFile(victim, "precious");
  fs::create_symlink(victim, mine / fmt::format("b-{}.tmp", n + 1));

  EXPECT_EQ(Scratch::newFile("b"), "");
  EXPECT_EQ(velra_test::readFile(victim), "precious");
}

// A shared root that is a link, or a root or process folder that belongs to
// someone else, is never used: the per-user root takes its place.
TEST(ScratchFolders, RefusesForeignOrLinkedFoldersAndGoesPerUser) {
  struct Case {
    const char* what;
    bool needsRoot;
    void (*arrange)(fs::path const& tmp);
  };
  const Case cases[] = {
      {"linked root", false,
       [](fs::path const& tmp) {
         fs::create_directories(tmp / "elsewhere");
         fs::create_directory_symlink(tmp / "elsewhere", tmp / "VelraDesk");
       }},
      {"root of another user", true,
       [](fs::path const& tmp) {
         fs::create_directories(tmp / "VelraDesk");
         ASSERT_EQ(::chown((tmp / "VelraDesk").c_str(), velra_test::kNobody, velra_test::kNobody),
                   0);
       }},
      {"process folder of another user", true,
       [](fs::path const& tmp) {
         fs::path p = tmp / "VelraDesk" / ownPid();
         fs::create_directories(p);
         ASSERT_EQ(::chown(p.c_str(), velra_test::kNobody, velra_test::kNobody), 0);
       }},
      {"root that is a file", false,
       [](fs::path const& tmp) { velra_test::writeFile(tmp / "VelraDesk", ""); }},
  };
  for (auto const& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    int code = runInChild([&] {
      ScratchHome home;
      c.arrange(home.tmp.path());
      tinylog::Capture cap;
      fs::path expected = home.tmp.path() / userRootName() / ownPid();
      if (Scratch::mine() != expected) return 1;
      if (modeOf(expected.parent_path()) != 0700 || modeOf(expected) != 0700) return 2;
      if (fs::path(Scratch::newFile("d")).parent_path() != expected) return 3;
      if (cap.texts(tinylog::info).size() != 1 || !cap.contains("; using ")) return 4;
      if (fs::exists(home.tmp.path() / "elsewhere" / ownPid())) return 5;
      Scratch::releaseMine();
      if (fs::exists(expected)) return 6;
      return 0;
    });
    EXPECT_EQ(code, 0) << c.what;
  }
}

TEST(ScratchFolders, NoFolderWhenThePerUserRootIsRefusedToo) {
  ScratchHome home;
  fs::create_directories(home.tmp.path() / "elsewhere");
  fs::create_directory_symlink(home.tmp.path() / "elsewhere", home.sharedRoot());
  fs::create_directory_symlink(home.tmp.path() / "elsewhere", home.tmp.path() / userRootName());
  EXPECT_TRUE(Scratch::root().empty());
  EXPECT_TRUE(Scratch::mine().empty());
  EXPECT_EQ(Scratch::newFile("d"), "");
  EXPECT_TRUE(fs::is_empty(home.tmp.path() / "elsewhere"));
}

// Jobs ended in any order: the current job is always the innermost live one,
// and no ended job is read again (under ASan, a use after free).
TEST(ScratchFolders, JobsEndedOutOfOrderLeaveTheInnermostLiveJobCurrent) {
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {1, 2, 0}};
  for (auto const& order : orders) {
    ScratchHome home;
    fs::path const mine = Scratch::mine();
    std::vector<std::unique_ptr<Scratch::Job>> jobs;
    for (const char* name : {"a", "b", "c"}) jobs.push_back(std::make_unique<Scratch::Job>(name));
    for (int ended : order) {
      jobs[ended].reset();
      fs::path expected = mine;
      for (auto const& job : jobs)
        if (job) expected = job->path;  // the last made of the live ones
      EXPECT_EQ(fs::path(Scratch::newFile("f")).parent_path(), expected)
          << "after ending job " << ended << " of order " << order[0] << order[1] << order[2];
    }
  }
}

namespace {

// Takes the lock a live process holds on its folder, through an open file
// description of its own (flock locks are per description).
struct HeldLock {
  explicit HeldLock(fs::path const& folder) {
    fs::create_directories(folder);
    fd = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd = -1;
};

}  // namespace

// A folder's lock decides, not the pid in its name: a pid that looks dead
// here may be a live process of another PID namespace, and a pid that runs
// may have been reused after its folder's owner died.
TEST(ScratchSweep, AFolderWhoseLockIsHeldIsKept) {
  TempDir dir;
  fs::path const r = dir.path() / "root";
  std::string const dead = deadPid();
  HeldLock live(r / dead);
  velra_test::writeFile(r / dead / "part.tmp", "x");
  fs::create_directories(r / "1");
  velra_test::writeFile(r / "1" / ".lock", "");  // nobody holds it: its owner is gone

  Scratch::SweepResult res = Scratch::sweep(r);
  EXPECT_TRUE(fs::exists(r / dead / "part.tmp"));
  EXPECT_FALSE(fs::exists(r / "1"));
  EXPECT_EQ(res.removed, 1u);

  live.release();
  res = Scratch::sweep(r);
  EXPECT_FALSE(fs::exists(r / dead));
  EXPECT_EQ(res.removed, 1u);
}

// The process holds its own folder's lock for its life, so another process's
// sweep keeps the folder whatever it makes of the pid.
TEST(ScratchFolders, TheProcessHoldsItsFolderLock) {
  ScratchHome home;
  fs::path const mine = Scratch::mine();
  ASSERT_FALSE(mine.empty());
  int fd = ::open((mine / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  // Under another name, as a process of another PID namespace would see it.
  fs::path const renamed = home.sharedRoot() / deadPid();
  fs::rename(mine, renamed);
  EXPECT_EQ(Scratch::sweep(home.sharedRoot()).removed, 0u);
  EXPECT_TRUE(fs::exists(renamed / ".lock"));
  fs::rename(renamed, mine);
  // Made anew after a removal, the folder is locked anew.
  fs::remove_all(mine);
  ASSERT_EQ(Scratch::mine(), mine);
  fd = ::open((mine / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// Processes that leave remove the shared root once it is empty; one that
// arrives at the same moment still gets its folder and its files.
TEST(ScratchFolders, ARootRemovedByAnotherProcessIsMadeAgain) {
  ScratchHome home;
  constexpr int kProcesses = 6, kRounds = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (Scratch::newFile("probe").empty()) ++failed;
        Scratch::releaseMine();
        ::rmdir(home.sharedRoot().c_str());
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process lost its scratch folder";
  }
}
