// Counts the worker's closing progress calls (100, "done"), so an Anki test
// or benchmark waits for a command's end on a condition, never on a clock.
#pragma once

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

namespace velra_test {

struct CommandsDone {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  std::function<void()> inFirst;  // runs inside the first closing call

  // An ac_progress_fn; the user data is the CommandsDone.
  static void progress(int percent, char const* stage, char const*, void* data) {
    if (percent != 100 || std::strcmp(stage, "done") != 0) return;
    auto* d = static_cast<CommandsDone*>(data);
    if (d->count == 0 && d->inFirst) d->inFirst();
    std::lock_guard lock(d->m);
    ++d->count;
    d->cv.notify_all();
  }
  void wait(int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return count >= n; });
  }
};

}  // namespace velra_test
