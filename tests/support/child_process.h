// Runs part of a test in a forked child, for scenarios that need a fresh
// process state or another user than the one running the tests.
#pragma once

#include <functional>
#include <sys/types.h>

namespace velra_test {

// The unprivileged user that permission tests switch to when run as root.
constexpr uid_t kNobody = 65534;

struct ChildOptions {
  // When set and the tests run as root, the child becomes this user first.
  bool asNobody = false;
  // Leave through exit() so that exit handlers and static destructors run;
  // otherwise through _exit().
  bool normalExit = false;
};

// Forks, runs `body` in the child and waits. Returns the child's exit code,
// or -1 when it did not exit normally (a crash, a failed user switch gives
// 126).
int runInChild(std::function<int()> const& body, ChildOptions options = {});

// Code that runUnprivileged gives when the child could not give up root
// (the caller should skip).
constexpr int kCannotDropPrivileges = 77;

// Runs `body` in a forked child as user 65534 when the tests run as root, so
// that read-only folders hold for it. Files the child must reach need to be
// readable (and folders searchable) by others. An exception from `body`
// gives 2.
int runUnprivileged(std::function<int()> const& body);

// The id of a process that has just ended (and was reaped).
pid_t endedProcessId();

}  // namespace velra_test
