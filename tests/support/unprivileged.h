// Runs a check in a forked child without root's rights, so that read-only
// folders hold for it even when the tests run as root.
#pragma once

#include <functional>

namespace velra_test {

// Result of runUnprivileged: the child's exit code, or kCannotDropPrivileges
// when the child could not give up root (the caller should skip).
constexpr int kCannotDropPrivileges = 77;

// Forks; the child becomes user and group 65534 when running as root, runs
// `body` and exits with its result. Files the child must reach need to be
// readable (and folders searchable) by others.
int runUnprivileged(std::function<int()> const& body);

}  // namespace velra_test
