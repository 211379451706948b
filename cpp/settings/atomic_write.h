// Writing the settings document so that a reader never sees half a file and
// a failed write never destroys the old one.
#pragma once

#include <string>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// Emits `document` to a unique temporary file beside `path`, syncs it and
// renames it over `path`. Logs and returns false on any failure; the folder
// is not created.
bool writeConfigAtomically(std::string const& path, YAML::Node const& document);

// The document as a save writes it; false in `ok` when the emitter failed or
// the text would not read back as the same document (then nothing may be
// written: the old file stays).
std::string emitDocument(YAML::Node const& document, bool& ok);

// The write of writeConfigAtomically for text already emitted.
bool writeTextAtomically(std::string const& path, std::string const& text);

}  // namespace Settings::detail
