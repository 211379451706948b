// Two processes of one test taking turns: a forked child that reads a file
// while the parent changes, replaces or damages it between the child's steps.
#pragma once

#include <functional>

namespace velra_test {

// The side a body runs on: each wait() lets the other side run until it
// calls pass().
class Turn {
 public:
  Turn(int in, int out) : in_(in), out_(out) {}
  // Gives the other side its turn.
  void pass();
  // Waits for the other side to pass; false when it ended instead.
  bool wait();

 private:
  int in_, out_;
};

struct TurnsOptions {
  // When the tests run as root, the child becomes user 65534 first.
  bool childAsNobody = false;
};

// Forks; the child runs `child` (its return value is its exit code, an
// exception gives 2, a failed user switch 126) while the parent runs
// `parent`. The child starts; the parent's first wait() returns at the
// child's first pass(). Returns the child's exit code, -1 when it did not
// exit normally (a crash: -signal in `signal` when given).
int runTurns(std::function<int(Turn&)> const& child, std::function<void(Turn&)> const& parent,
             TurnsOptions options = {}, int* signal = nullptr);

}  // namespace velra_test
