#include "settings/atomic_write.h"

#include <exception>
#include <string>

#include "files/replace_file.h"
#include "tinylog/tinylog.h"

namespace Settings::detail {

std::string emitDocument(YAML::Node const& document, bool& ok) {
  YAML::Emitter out;
  out << document;
  ok = out.good();
  std::string text(out.c_str(), out.size());
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
}

bool writeConfigAtomically(std::string const& path, YAML::Node const& document) {
  try {
    bool emitted = false;
    std::string const text = emitDocument(document, emitted);  // before opening: emitting may throw
    if (!emitted) {
      VLOG_DEBUG("Failed while writing {}.\n", path + ".tmp");
      return false;
    }
    return writeTextAtomically(path, text);
  } catch (std::exception const& e) {
    VLOG_DEBUG("An error occurred while saving settings: {}\n", e.what());
    return false;
  }
}

// Through Files::replaceFile, which writes beside a link's target and keeps
// the replaced file's mode; a first settings file is private (0600), since
// it holds the application key and the Anki settings.
bool writeTextAtomically(std::string const& path, std::string const& text) {
  try {
    if (path.empty()) {
      VLOG_DEBUG("Failed to open {} for writing.\n", path + ".tmp");
      return false;
    }
    Files::ReplaceResult const result = Files::replaceFile(path, text, 0600);
    switch (result.stage) {
      case Files::ReplaceResult::Stage::done:
        return true;
      case Files::ReplaceResult::Stage::open:
        VLOG_DEBUG("Failed to open {} for writing.\n", result.temporary);
        return false;
      case Files::ReplaceResult::Stage::write:
        VLOG_DEBUG("Failed while writing {}.\n", result.temporary);
        return false;
      case Files::ReplaceResult::Stage::rename:
        VLOG_DEBUG("Failed to replace {}: {}\n", path, result.error);
        return false;
    }
    return false;
  } catch (std::exception const& e) {
    VLOG_DEBUG("An error occurred while saving settings: {}\n", e.what());
    return false;
  }
}

}  // namespace Settings::detail
