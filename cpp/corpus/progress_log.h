// ProgressLog: a compile's "Progress: <n>%" line, written each time the
// whole percentage of the rows done changes; 0% is never written.
#pragma once

#include <cstdint>

#include "corpus/step_notes.h"
#include "tinylog/tinylog.h"

class ProgressLog {
 public:
  // done of total rows; total is not 0.
  void log(std::uint64_t done, std::uint64_t total) {
    const std::uint64_t percentage = done * 100 / total;
    if (percentage == last_) return;
    last_ = percentage;
    VLOG_DEBUG("Progress: {}%\n", percentage);
    DictManagement::noteStepPercent(static_cast<int>(percentage));
  }

 private:
  std::uint64_t last_ = 0;
};
