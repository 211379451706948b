/*
 * Takes the stop signals in a thread of its own with sigwait, so the cleanup runs as ordinary code
 * and not inside a signal handler. That thread and the one running an update share two atomics:
 * the signal that came, and whether an update is on. During an update the first signal only
 * requests a cancel, and the end of UpdateStopScope then ends the process.
 */
#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dicts/dict_mgmt.h"
#include "update/scratch.h"

namespace VelraRun {
namespace {

struct StopSignal {
  int number;
  const char* name;
};

constexpr StopSignal kStopSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

std::atomic<int> pendingSignal{0};
std::atomic<bool> updating{false};

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const StopSignal& signal : kStopSignals) sigaddset(&set, signal.number);
  return set;
}

}  // namespace

void releaseScratch() {
  Scratch::releaseMine();
  // The shared root goes too when this process was its last user; rmdir
  // leaves it to anyone who still has a folder there.
  const std::filesystem::path root = Scratch::root();
  if (!root.empty()) ::rmdir(root.c_str());
}

namespace {

// Ends the process by `signal` itself, so its parent sees how it ended.
[[noreturn]] void endBy(int signal) {
  for (const StopSignal& known : kStopSignals)
    if (known.number == signal) std::fprintf(stderr, "\nvelra-run: stopped by %s\n", known.name);
  std::fflush(stderr);
  releaseScratch();
  // The default action must be back and the signal unblocked, or raise would not end the process
  // here.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached only if raise returns; SIGTERM, 15, would then give status 143.
  _Exit(128 + signal);
}

void waitForSignals() {
  const sigset_t set = stopSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    // The exchange returns 0 only for the first signal, so a second one goes straight to endBy
    // even during an update.
    const bool first = pendingSignal.exchange(signal) == 0;
    if (first && updating.load()) {
      DictManagement::cancelUpdate();
      continue;
    }
    endBy(signal);
  }
}

}  // namespace

void installStopSignals() {
  const sigset_t set = stopSet();
  // Threads inherit this mask; one started earlier with the signals unblocked could be handed them
  // and end the process without cleanup.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(waitForSignals).detach();
}

UpdateStopScope::UpdateStopScope() { updating.store(true); }

UpdateStopScope::~UpdateStopScope() {
  updating.store(false);
  // The flag is cleared before the signal is read, while the waiting thread stores the signal
  // before reading the flag, so at least one side acts on a signal that lands in between.
  if (const int signal = pendingSignal.load()) endBy(signal);
}

bool stopRequested() { return pendingSignal.load() != 0; }

}  // namespace VelraRun
