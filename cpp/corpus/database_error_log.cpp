/*
 * Logs a caught error under the handler's own source position, passed in as where, and then hands
 * the bare error text, without label or operation, to the step's failure notes.
 */
#include "corpus/database_error_log.h"

#include "corpus/step_notes.h"
#include "tinylog/tinylog.h"

namespace Razudud {

void logDatabaseError(std::string_view label, const std::exception& error,
                      std::string_view operation, std::source_location where) {
  tinylog::log(tinylog::debug,
               tinylog::SourceLoc{where.file_name(), where.function_name(),
                                  static_cast<int>(where.line())},
               "{}: {} at {} {}:{}", label, error.what(), operation, where.file_name(),
               where.line());
  DictManagement::noteStepFailure(error.what());
}

}  // namespace Razudud
