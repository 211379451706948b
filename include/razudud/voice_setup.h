// Velra::Speech: the host's questions about a Japanese text-to-speech voice,
// answered by the embedded SpeechVoice module. None of these functions throws.
#pragma once

#include <string>

#include "velra_export.h"

namespace Velra::Speech {

struct VoiceSetup {
  std::string status;       // "ready", "hidden", "missing", or "unknown"
  std::string message;      // what to tell the learner
  std::string actionLabel;  // the button to offer; empty for none
};

// A one-line inventory of the system's voices, for the log.
VELRA_API std::string describeVoices();

// Whether a Japanese voice is usable, the learner's message and the action.
VELRA_API VoiceSetup japaneseVoiceSetup();

// Starts the set-up that the status calls for and returns its outcome:
// "ready", "pending_hidden", "pending_missing", "refused", "unsupported",
// or "failed" when the module could not be asked.
VELRA_API std::string runJapaneseVoiceSetup();

// Opens the system's language settings; true when they were opened.
VELRA_API bool openLanguageSettings();

}  // namespace Velra::Speech
