// What the running step of a full update learns from its compiler while it
// works: how far it got, and why it failed. The compilers note both where
// they meet them; outside a full update the notes go nowhere.
#pragma once

#include <string>
#include <string_view>

#include "dicts/dict_mgmt.h"

namespace DictManagement {

// The step's own work done, as a whole percentage.
void noteStepPercent(int percent);

// The reason a step fails, in the words of whatever met it (SQLite, curl,
// the file system). The first note of a step is the one kept: what follows
// it is usually its consequence.
void noteStepFailure(std::string_view reason);

// Whether a caller listens to the running step (counting rows costs a scan);
// the rows a step merged.
bool stepObserved();
void noteStepRows(long long rows);

// One step of the full update on this thread, while alive: it receives the
// notes, and tells the caller's StepCallback.
class StepNotes {
 public:
  StepNotes(const char* name, const StepCallback& callback);
  ~StepNotes();
  StepNotes(const StepNotes&) = delete;
  StepNotes& operator=(const StepNotes&) = delete;

  // Whether anyone listens to the step's progress (counting rows costs).
  bool observed() const { return static_cast<bool>(callback_); }
  void percent(int percent);
  void failure(std::string_view reason);
  // The step ended with this status (a CompileStatus); why it failed,
  // when it did.
  void ended(int status, const std::string& error);
  void rows(long long rows) { rows_ = rows; }
  long long rows() const { return rows_; }
  const std::string& reason() const { return reason_; }

 private:
  const char* name_;
  const StepCallback& callback_;
  StepNotes* outer_;
  int percent_ = -1;
  long long rows_ = -1;
  std::string reason_;
};

}  // namespace DictManagement
