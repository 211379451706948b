#include "anki/ac_worker.h"

#include <cstddef>
#include <exception>
#include <utility>

namespace Anki {

static_assert(sizeof(AcResult) == sizeof(ac_result));
static_assert(offsetof(AcResult, status) == offsetof(ac_result, status));
static_assert(offsetof(AcResult, count) == offsetof(ac_result, count));
static_assert(offsetof(AcResult, noteId) == offsetof(ac_result, note_id));
static_assert(offsetof(AcResult, message) == offsetof(ac_result, message));

AcWorker::AcWorker() { thread_ = std::jthread([this] { run(); }); }

AcWorker::~AcWorker() {
  if (onWorkerThread()) {
    // Ended from its own thread (stopFromWorkerThread) once the loop has
    // returned: joining would wait on itself.
    thread_.detach();
    return;
  }
  shutdown();
}

// Notified with the slot mutex held: once it is released the worker may
// run to its end and, ended from its own callback, destroy the condition.
void AcWorker::stop() {
  std::lock_guard lock(slotMutex_);
  stop_ = true;
  slotCondition_.notify_one();
}

void AcWorker::shutdown() {
  if (onWorkerThread()) return;
  stop();
  if (thread_.joinable()) thread_.join();
}

bool AcWorker::submit(std::unique_ptr<AcCommand>&& command) {
  if (!command || busy_) return false;
  std::lock_guard lock(slotMutex_);
  if (pending_ || busy_ || stop_) return false;
  pending_ = std::move(command);
  cancel_ = false;
  // Busy covers the wait in the slot too, so a host that polls right
  // after submitting never reads the previous command's result as this one's.
  busy_ = true;
  slotCondition_.notify_one();
  return true;
}

void AcWorker::run() {
  for (;;) {
    std::unique_ptr<AcCommand> command;
    {
      std::unique_lock lock(slotMutex_);
      slotCondition_.wait(lock, [this] { return stop_ || pending_; });
      command = std::move(pending_);
      if (!command) break;  // stopped with an empty slot
    }
    record(execute(*command));
    {
      // Cancel before busy: a cancel meant for a command accepted after
      // this point must not be wiped.
      std::lock_guard lock(slotMutex_);
      cancel_ = false;
      busy_ = false;
    }
    closingProgress();
    command.reset();
  }
  std::function<void()> release;
  {
    std::lock_guard lock(slotMutex_);
    release = std::move(release_);
  }
  if (release) release();  // may destroy *this
}

AcResult AcWorker::execute(AcCommand& command) {
  AcResult outcome;
  outcome.status = 99;
  if (!executor) return outcome;
  try {
    return executor(command, cancel_);
  } catch (std::exception const& e) {
    std::lock_guard lock(resultMutex_);
    lastError_ = e.what();
  }
  return outcome;
}

void AcWorker::record(AcResult const& outcome) {
  std::lock_guard lock(resultMutex_);
  lastResult_.status = outcome.status;
  lastResult_.count = outcome.count;
  lastResult_.noteId = outcome.noteId;
  if (outcome.status != 0 && outcome.message) lastError_ = std::string(outcome.message);
  lastResult_.message = lastError_.c_str();
}

void AcWorker::closingProgress() {
  try {
    emitProgress(100, "done", "Operation complete");
  } catch (std::exception const& e) {
    std::lock_guard lock(resultMutex_);
    lastError_ = std::string("the progress callback failed: ") + e.what();
    lastResult_.message = lastError_.c_str();
  }
}

AcResult AcWorker::lastResult() const {
  std::lock_guard lock(resultMutex_);
  return lastResult_;
}

std::string AcWorker::lastError() const {
  std::lock_guard lock(resultMutex_);
  return lastError_;
}

AcWorker::ResultCopy AcWorker::lastResultCopy() const {
  std::lock_guard lock(resultMutex_);
  ResultCopy copy{lastResult_, std::nullopt};
  if (lastResult_.message) copy.message = std::string(lastResult_.message);
  return copy;
}

namespace {

// Marks the thread inside a callback for as long as the call lasts.
class InCallback {
 public:
  explicit InCallback(std::atomic<std::thread::id>& marker) : marker_(marker) {
    marker_ = std::this_thread::get_id();
  }
  ~InCallback() { marker_ = std::thread::id(); }
  InCallback(InCallback const&) = delete;
  InCallback& operator=(InCallback const&) = delete;

 private:
  std::atomic<std::thread::id>& marker_;
};

}  // namespace

void AcWorker::setProgressCallback(ac_progress_fn callback, void* userData) {
  if (callbackThread_ == std::this_thread::get_id()) {
    // Called from a callback: this thread holds the mutex already.
    progress_ = callback;
    progressData_ = userData;
    return;
  }
  std::lock_guard lock(callbackMutex_);
  progress_ = callback;
  progressData_ = userData;
}

void AcWorker::setLogCallback(ac_log_fn callback, void* userData) {
  if (callbackThread_ == std::this_thread::get_id()) {
    log_ = callback;
    logData_ = userData;
    return;
  }
  std::lock_guard lock(callbackMutex_);
  log_ = callback;
  logData_ = userData;
}

void AcWorker::emitProgress(int percent, char const* stage, std::string const& message) {
  std::lock_guard lock(callbackMutex_);
  if (!progress_) return;
  InCallback inside(callbackThread_);
  progress_(percent, stage, message.c_str(), progressData_);
}

void AcWorker::emitLog(int level, std::string const& message) {
  std::lock_guard lock(callbackMutex_);
  if (!log_) return;
  InCallback inside(callbackThread_);
  log_(level, message.c_str(), logData_);
}

void AcWorker::cancel() { cancel_.exchange(true); }

bool AcWorker::isBusy() const { return busy_; }

bool AcWorker::onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void AcWorker::stopFromWorkerThread(std::function<void()> release) {
  std::lock_guard lock(slotMutex_);
  stop_ = true;
  release_ = std::move(release);
  slotCondition_.notify_one();
}

}  // namespace Anki
