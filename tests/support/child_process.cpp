/*
 * Forks children, one kind running a callback whose exit code comes back through waitpid, the
 * other ending at once.
 */
#include "support/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velra_test {

namespace {

bool becomeNobody() {
  if (::geteuid() != 0) return true;
  // The groups go before the user, since after setuid the process may no longer change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace

int runInChild(std::function<int()> const& body, ChildOptions options) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = 126;
    if (!options.asNobody || becomeNobody()) code = body();
    std::fflush(nullptr);
    if (options.normalExit) std::exit(code);
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t endedProcessId() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace velra_test
