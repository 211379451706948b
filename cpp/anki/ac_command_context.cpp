/*
 * Forwards a running command's log lines and progress to the worker, and drops them when none is
 * set.
 */
#include "anki/ac_command_context.h"

#include "anki/ac_worker.h"

namespace Anki {

void AcCommandContext::log(int level, std::string const& message) const {
  if (worker) worker->emitLog(level, message);
}

void AcCommandContext::progress(int percent, char const* stage, std::string const& message) const {
  if (worker) worker->emitProgress(percent, stage, message);
}

}  // namespace Anki
