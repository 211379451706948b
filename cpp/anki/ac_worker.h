// AcWorker: the one background thread of an Anki client context. It runs one
// command at a time from a single pending slot, keeps the last result and
// error, and hands progress and log messages to the host's callbacks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "anki/ac_bridge.h"

namespace Anki {

// The outcome of one command, laid out as the flat ac_result.
struct AcResult {
  int status = 0;
  int count = 0;
  std::int64_t noteId = 0;
  char const* message = nullptr;
};

// The base of the worker's commands; kind 0 import, 1 one note, 2 a batch.
struct AcCommand {
  explicit AcCommand(int k) : kind(k) {}
  virtual ~AcCommand() = default;
  int kind;
};

using AcExecutor = std::function<AcResult(AcCommand&, std::atomic<bool>& cancel)>;

class AcWorker {
 public:
  AcWorker();
  // Waits for the running and the pending command (see shutdown).
  ~AcWorker();
  AcWorker(AcWorker const&) = delete;
  AcWorker& operator=(AcWorker const&) = delete;

  // Takes the command unless one is pending or running; a refused command
  // stays the caller's.
  bool submit(std::unique_ptr<AcCommand>&& command);

  AcResult lastResult() const;
  std::string lastError() const;
  // The last result with a copy of its message text, taken in one step.
  struct ResultCopy {
    AcResult result;
    std::optional<std::string> message;
  };
  ResultCopy lastResultCopy() const;

  // Safe from inside a callback of this worker too: the callback's thread
  // already holds the callback mutex, so the value is stored without it.
  void setProgressCallback(ac_progress_fn callback, void* userData);
  void setLogCallback(ac_log_fn callback, void* userData);
  void emitProgress(int percent, char const* stage, std::string const& message);
  void emitLog(int level, std::string const& message);

  void cancel();
  // True from an accepted submit until that command's result is recorded.
  bool isBusy() const;

  bool onWorkerThread() const;
  // From any thread but the worker's: refuses new commands, lets the
  // running and the pending one run to the end (their messages included)
  // and joins the thread. Does nothing on the worker thread or once done.
  void shutdown();
  // For a context ended from one of its own callbacks: the thread stops once
  // the current (and a pending) command has run, then calls `release`,
  // which may destroy this worker; the thread touches nothing after it.
  void stopFromWorkerThread(std::function<void()> release);

  AcExecutor executor;  // set once, before the first submit

 private:
  void run();
  void stop();
  AcResult execute(AcCommand& command);
  void record(AcResult const& outcome);
  void closingProgress();

  std::jthread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> cancel_{false};
  std::mutex slotMutex_;
  std::condition_variable slotCondition_;
  std::unique_ptr<AcCommand> pending_;
  mutable std::mutex resultMutex_;
  AcResult lastResult_;
  std::string lastError_;
  std::mutex callbackMutex_;
  std::atomic<std::thread::id> callbackThread_{};  // the thread inside a callback, if any
  ac_progress_fn progress_ = nullptr;
  void* progressData_ = nullptr;
  ac_log_fn log_ = nullptr;
  void* logData_ = nullptr;
  std::function<void()> release_;  // guarded by the slot mutex
};

}  // namespace Anki
