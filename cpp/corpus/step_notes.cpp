/*
 * Passes notes from free functions to the StepNotes most recently built on the same thread,
 * through a thread-local pointer. The constructor saves the former pointer in outer_ and the
 * destructor restores it, so nested steps must be destroyed in reverse order. Without a live step,
 * notes are dropped.
 */
#include "corpus/step_notes.h"

namespace DictManagement {
namespace {

thread_local StepNotes* current = nullptr;

}  // namespace

void noteStepPercent(int percent) {
  if (current) current->percent(percent);
}

void noteStepFailure(std::string_view reason) {
  if (current) current->failure(reason);
}

bool stepObserved() { return current && current->observed(); }

void noteStepRows(long long rows) {
  if (current) current->rows(rows);
}

StepNotes::StepNotes(const char* name, const StepCallback& callback)
    : name_(name), callback_(callback), outer_(current) {
  current = this;
}

StepNotes::~StepNotes() { current = outer_; }

void StepNotes::percent(int percent) {
  // percent_ starts at -1, so a first 0 is still reported, while repeats are not.
  if (percent == percent_) return;
  percent_ = percent;
  if (!callback_) return;
  StepProgress progress;
  progress.name = name_;
  progress.percent = percent;
  callback_(progress);
}

void StepNotes::failure(std::string_view reason) {
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.remove_suffix(1);
  // A reason trimmed to nothing leaves the place free for a later one.
  if (reason_.empty()) reason_ = reason;
}

void StepNotes::ended(int status, const std::string& error) {
  if (!callback_) return;
  StepProgress progress;
  progress.name = name_;
  progress.percent = percent_ < 0 ? 0 : percent_;
  progress.ended = true;
  progress.status = status;
  progress.rows = rows_;
  progress.error = error;
  callback_(progress);
}

}  // namespace DictManagement
