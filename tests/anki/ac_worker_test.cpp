/*
 * Tests the background worker that runs one submitted command at a time through a replaceable
 * executor and reports by callbacks. A command goes from submit to the executor on the worker's
 * thread, its outcome is stored as the last result, and a closing progress call at 100 percent
 * follows. The tests synchronise on that closing call instead of sleeping, and use a gate to hold
 * a command in the middle while they submit, cancel or set callbacks. Executor and callbacks refer
 * to objects local to the test, which must stay alive while the worker can still call them.
 */
#include "anki/ac_worker.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Anki::AcCommand;
using Anki::AcResult;
using Anki::AcWorker;

// A gate the executor waits at, and the count of closing progress calls.
struct Probe {
  std::mutex m;
  std::condition_variable cv;
  // Once open, the gate stays open, so later commands pass through enterAndWait without stopping.
  bool open = false;
  // Both counters only grow. A wait for the nth event therefore succeeds even if the event came
  // before the wait began.
  int entered = 0;
  int done = 0;
  std::vector<std::string> logs;
  // Optional hook that runs inside the closing progress call, on the worker's thread.
  std::function<void()> onDone;

  void waitEntered(int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered >= n; });
  }
  void waitDone(int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done >= n; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    // Test and worker threads wait on the same condition variable for different conditions, so all
    // must be woken to check their own.
    cv.notify_all();
  }
  void enterAndWait() {
    std::unique_lock lock(m);
    ++entered;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }

  // Static, because the worker takes a plain function and a data pointer; data brings the Probe
  // back. Only the exact closing call counts, and other progress reports are ignored.
  static void progress(int percent, char const* stage, char const* message, void* data) {
    auto* p = static_cast<Probe*>(data);
    if (percent == 100 && std::string(stage) == "done" && std::string(message) == "Operation complete") {
      // Called before the lock is taken, because the hook may itself call enterAndWait, which
      // locks the same mutex. The count rises afterwards, so waitDone also waits for the hook.
      if (p->onDone) p->onDone();
      std::lock_guard lock(p->m);
      ++p->done;
      p->cv.notify_all();
    }
  }
  static void log(int, char const* message, void* data) {
    auto* p = static_cast<Probe*>(data);
    std::lock_guard lock(p->m);
    // Copies the text into a string, so the log does not depend on how long the message pointer
    // stays valid.
    p->logs.push_back(message);
  }
};

std::unique_ptr<AcCommand> command(int kind = 1) { return std::make_unique<AcCommand>(kind); }

TEST(AcWorker, OneCommandAtATime) {
  Probe probe;
  AcWorker worker;
  worker.setProgressCallback(&Probe::progress, &probe);
  worker.executor = [&](AcCommand&, std::atomic<bool>&) {
    probe.enterAndWait();
    return AcResult{0, 3, 7, nullptr};
  };
  // Before the first command the message is null. After a command it is never null here, only
  // empty when no error has been recorded.
  EXPECT_EQ(worker.lastResult().message, nullptr);
  EXPECT_TRUE(worker.submit(command()));
  EXPECT_TRUE(worker.isBusy());  // accepted, whether waiting or running
  auto second = command();
  EXPECT_FALSE(worker.submit(std::move(second)));
  EXPECT_NE(second, nullptr);  // still the caller's
  // The refusal above may have met a command that was still waiting. From here on it is certainly
  // running, so the next refusal covers that state too.
  probe.waitEntered(1);
  EXPECT_TRUE(worker.isBusy());
  EXPECT_FALSE(worker.submit(std::move(second)));
  EXPECT_NE(second, nullptr);
  probe.release();
  probe.waitDone(1);
  AcResult r = worker.lastResult();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.noteId, 7);
  ASSERT_NE(r.message, nullptr);
  EXPECT_STREQ(r.message, "");
  // Accepted at the first try after waitDone, which means the worker is free for a new command by
  // the time it makes the closing call. The pointer is emptied only on acceptance.
  EXPECT_TRUE(worker.submit(std::move(second)));
  EXPECT_EQ(second, nullptr);
  probe.waitDone(2);
}

// The last error persists until another one replaces it. A success does not clear it and does not
// store its own message, and a failure without a message leaves it as well: status 4 still shows
// the first failure's text. A thrown exception becomes status 99 with its text as the error and
// zero for count and note id.
TEST(AcWorker, FailuresAndTheLastError) {
  struct Step {
    AcResult returned;
    char const* throws;  // non-null: the executor throws this text
    int status;
    std::string lastError;
  };
  std::vector<Step> const steps = {
      {{0, 1, 2, "ignored with success"}, nullptr, 0, ""},
      {{9, 0, 0, "first failure"}, nullptr, 9, "first failure"},
      {{0, 1, 5, nullptr}, nullptr, 0, "first failure"},
      {{4, 0, 0, nullptr}, nullptr, 4, "first failure"},
      {{}, "boom", 99, "boom"},
  };
  Probe probe;
  AcWorker worker;
  worker.setProgressCallback(&Probe::progress, &probe);
  // Selects the step for the executor as well. It changes only after waitDone, when no command is
  // running, so the two threads do not use it at the same moment.
  std::size_t next = 0;
  worker.executor = [&](AcCommand&, std::atomic<bool>&) -> AcResult {
    Step const& s = steps[next];
    if (s.throws) throw std::runtime_error(s.throws);
    return s.returned;
  };
  for (; next < steps.size(); ++next) {
    ASSERT_TRUE(worker.submit(command()));
    probe.waitDone(static_cast<int>(next) + 1);
    AcResult r = worker.lastResult();
    EXPECT_EQ(r.status, steps[next].status) << next;
    EXPECT_STREQ(r.message, steps[next].lastError.c_str()) << next;
    EXPECT_EQ(worker.lastError(), steps[next].lastError) << next;
    if (steps[next].throws) {
      EXPECT_EQ(r.count + r.noteId, 0);
    }
  }
  auto copy = worker.lastResultCopy();
  EXPECT_EQ(copy.result.status, 99);
  EXPECT_EQ(copy.message, "boom");
}

// A command without an executor is still accepted and closed. It ends with status 99 like a thrown
// exception, but records no error text.
TEST(AcWorker, WithoutExecutor) {
  Probe probe;
  AcWorker worker;
  worker.setProgressCallback(&Probe::progress, &probe);
  ASSERT_TRUE(worker.submit(command(0)));
  probe.waitDone(1);
  EXPECT_EQ(worker.lastResult().status, 99);
  EXPECT_EQ(worker.lastError(), "");
}

TEST(AcWorker, ClosingCallbackThatThrows) {
  AcWorker worker;
  Probe probe;
  struct Thrower {
    static void progress(int percent, char const*, char const*, void* data) {
      if (percent == 100) {
        // Opens the gate first, since nothing after the throw would run and the test waits for
        // this flag.
        static_cast<Probe*>(data)->release();
        throw std::runtime_error("host error");
      }
    }
  };
  worker.setProgressCallback(&Thrower::progress, &probe);
  worker.executor = [](AcCommand&, std::atomic<bool>&) { return AcResult{0, 1, 0, nullptr}; };
  ASSERT_TRUE(worker.submit(command()));
  {
    std::unique_lock lock(probe.m);
    probe.cv.wait(lock, [&] { return probe.open; });
  }
  // The loop goes on: the next command runs.
  worker.setProgressCallback(&Probe::progress, &probe);
  while (!worker.submit(command())) std::this_thread::yield();
  probe.waitDone(1);
  // The second command succeeded, and a success keeps the last error, so the text from the first
  // closing call is still there.
  EXPECT_EQ(worker.lastError(), "the progress callback failed: host error");
}

TEST(AcWorker, Cancellation) {
  Probe probe;
  AcWorker worker;
  worker.setProgressCallback(&Probe::progress, &probe);
  std::vector<bool> seen;
  worker.executor = [&](AcCommand& c, std::atomic<bool>& cancel) {
    // Only kind 1 stops at the gate. The cancel flag is read after it, so a cancel made while the
    // command is held must show.
    if (c.kind == 1) probe.enterAndWait();
    seen.push_back(cancel.load());
    return AcResult{};
  };
  worker.cancel();  // idle: no effect on the next command
  ASSERT_TRUE(worker.submit(command(0)));
  probe.waitDone(1);
  ASSERT_TRUE(worker.submit(command(1)));
  probe.waitEntered(1);
  worker.cancel();
  probe.release();
  probe.waitDone(2);
  ASSERT_TRUE(worker.submit(command(0)));
  probe.waitDone(3);
  // The middle command alone sees the flag set, so a cancel does not carry over to the command
  // after it.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

// Callbacks may be set while a command runs and take effect at once. The text before is emitted
// with no callback set and is lost, not kept for later. The closing call also has to reach the
// callback set midway, or waitDone would never return.
TEST(AcWorker, CallbackSetDuringACommand) {
  Probe probe;
  AcWorker worker;
  worker.executor = [&](AcCommand&, std::atomic<bool>&) {
    worker.emitLog(2, "before");
    probe.enterAndWait();
    worker.emitLog(2, "after");
    return AcResult{};
  };
  ASSERT_TRUE(worker.submit(command()));
  probe.waitEntered(1);
  worker.setLogCallback(&Probe::log, &probe);
  worker.setProgressCallback(&Probe::progress, &probe);
  probe.release();
  probe.waitDone(1);
  EXPECT_EQ(probe.logs, (std::vector<std::string>{"after"}));
}

// Destruction waits for the running command and for one accepted during its
// closing progress call (held there until the destruction has begun).
TEST(AcWorker, DestructionRunsWhatWasAccepted) {
  Probe probe;
  std::atomic<int> ran{0};
  auto worker = std::make_unique<AcWorker>();
  worker->setProgressCallback(&Probe::progress, &probe);
  worker->executor = [&](AcCommand&, std::atomic<bool>&) {
    ++ran;
    return AcResult{};
  };
  // The callback uses this plain pointer, so it does not read the unique_ptr that another thread
  // resets.
  AcWorker* raw = worker.get();
  bool accepted = false;
  probe.onDone = [&] {
    // The second command's closing call lands here too. Without this return every command would
    // submit another one and destruction would not end.
    if (accepted) return;
    accepted = raw->submit(command());
    probe.enterAndWait();
  };
  ASSERT_TRUE(worker->submit(command()));
  probe.waitEntered(1);
  ASSERT_TRUE(accepted);
  // Runs on its own thread because the destructor waits for the worker, which is held at the gate
  // until release. Destroying the worker on this thread first would block for ever.
  std::thread destroy([&] { worker.reset(); });
  probe.release();
  destroy.join();
  EXPECT_EQ(ran.load(), 2);
}

// No command is ever submitted, and the worker is destroyed right after it is built, perhaps
// before its thread has begun to wait. A missed stop signal would hang here, and repeating it
// gives different timings a chance.
TEST(AcWorker, IdleDestructionReturns) {
  for (int i = 0; i < 20; ++i) AcWorker worker;
}

}  // namespace
