// One measured step in a child process of its own: its wall time and its
// peak resident memory (wait4's ru_maxrss), so that one step's memory is not
// hidden by another's.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velra_bench {

struct StepResult {
  double seconds = 0;
  double peakMiB = 0;
};

// Runs step() in a forked child; the child's exit status is step()'s result
// (0 for success). Empty when the step fails.
template <typename Step>
std::optional<StepResult> tryInChild(Step&& step) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int status = 1;
    try {
      status = step();
    } catch (...) {
      status = 2;
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return StepResult{elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// As tryInChild; throws when the step fails.
template <typename Step>
StepResult inChild(Step&& step) {
  const std::optional<StepResult> result = tryInChild(std::forward<Step>(step));
  if (!result) throw std::runtime_error("measured step failed");
  return *result;
}

}  // namespace velra_bench
