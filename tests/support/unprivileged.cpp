/*
 * Runs a callable in a forked child and turns how the child ended into one int.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace velra_test {

int runUnprivileged(std::function<int()> const& body) {
  pid_t const pid = ::fork();
  if (pid < 0) return kCannotDropPrivileges;
  if (pid == 0) {
    if (::geteuid() == 0) {
      // The user is given up last: setgroups and setgid need the rights that setuid takes away.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(kCannotDropPrivileges);
    }
    int code = 1;
    try {
      code = body();
    } catch (std::exception const&) {
      code = 2;
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return kCannotDropPrivileges;
  // A signal adds 128: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velra_test
