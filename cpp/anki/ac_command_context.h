// AcCommandContext: what a running command reads of its client context, the
// store and the worker borrowed and the settings copied when it starts.
#pragma once

#include <string>

#include "anki/ac_messages.h"

namespace Anki {

class AcStore;
class AcWorker;

struct AcCommandContext {
  AcStore* store = nullptr;
  AcWorker* worker = nullptr;  // for the callbacks; may be null
  std::string endpoint;        // "http://host:port"
  int timeoutMs = 5000;
  std::string defaultDeck;
  std::string defaultModel;
  std::string tagPrefix;
  FieldMapping mapping;

  void log(int level, std::string const& message) const;
  void progress(int percent, char const* stage, std::string const& message) const;
};

// The pauses of the retried requests: at most three attempts, 1 s and 3 s apart.
inline constexpr int kRetries = 2;
inline constexpr int kRetryDelaysMs[] = {1000, 3000};

}  // namespace Anki
