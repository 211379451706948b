/*
 * Runs two bodies in forked processes joined by two pipes, one for each direction. A single byte
 * hands over the turn, and end of file tells a waiting side that the other has ended.
 */
#include "support/turns.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "support/child_process.h"

namespace velra_test {

void Turn::pass() {
  const char token = 't';
  // Retried when a signal interrupts the write.
  while (::write(out_, &token, 1) < 0 && errno == EINTR) {
  }
}

bool Turn::wait() {
  char token = 0;
  ssize_t got;
  while ((got = ::read(in_, &token, 1)) < 0 && errno == EINTR) {
  }
  // A read of 0 bytes is the closed pipe, so it gives false.
  return got == 1;
}

int runTurns(std::function<int(Turn&)> const& child, std::function<void(Turn&)> const& parent,
             TurnsOptions options, int* signal) {
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0) return -1;
  if (::pipe(toParent) != 0) return -1;
  // Otherwise both processes would print output still buffered at the fork.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    // Kept when the user switch fails.
    int code = 126;
    // Groups go first, since setuid gives up the right to change them.
    const bool switched = !options.childAsNobody || ::geteuid() != 0 ||
                          (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
    if (switched) {
      Turn turn(toChild[0], toParent[1]);
      try {
        code = child(turn);
      } catch (std::exception const&) {
        code = 2;
      }
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  {
    Turn turn(toParent[0], toChild[1]);
    parent(turn);
  }
  // The child's pending wait() ends when its pipe closes.
  ::close(toChild[1]);
  int status = 0;
  const pid_t ended = ::waitpid(pid, &status, 0);
  ::close(toParent[0]);
  if (ended != pid) return -1;
  if (WIFSIGNALED(status) && signal) *signal = WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velra_test
