#include "settings/atomic_write.h"

#include <exception>
#include <string>

#include "files/replace_file.h"
#include "tinylog/tinylog.h"

namespace Settings::detail {

namespace {

// The emitter writes a text with a carriage return plainly, though a reader
// takes the return for a line end ("ja:\r" then reads as a mapping): such
// texts go in double quotes, where it is written "\r".
bool needsQuotes(std::string const& text) { return text.find('\r') != std::string::npos; }

void emitNode(YAML::Emitter& out, YAML::Node const& node) {
  const std::string& tag = node.Tag();
  if (!tag.empty() && tag != "?" && tag != "!") out << YAML::VerbatimTag(tag);
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      if (needsQuotes(node.Scalar())) out << YAML::DoubleQuoted;
      out << node.Scalar();
      return;
    case YAML::NodeType::Sequence:
      if (node.Style() == YAML::EmitterStyle::Flow) out << YAML::Flow;
      out << YAML::BeginSeq;
      for (YAML::Node const& item : node) emitNode(out, item);
      out << YAML::EndSeq;
      return;
    case YAML::NodeType::Map:
      if (node.Style() == YAML::EmitterStyle::Flow) out << YAML::Flow;
      out << YAML::BeginMap;
      for (auto const& entry : node) {
        out << YAML::Key;
        emitNode(out, entry.first);
        out << YAML::Value;
        emitNode(out, entry.second);
      }
      out << YAML::EndMap;
      return;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      out << YAML::Null;
      return;
  }
}

// Same kinds, texts and entries in the same order; tags aside, since a
// quoted text reads back with the tag of a quoted scalar.
bool sameDocument(YAML::Node const& a, YAML::Node const& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case YAML::NodeType::Scalar:
      return a.Scalar() == b.Scalar();
    case YAML::NodeType::Sequence:
    case YAML::NodeType::Map: {
      if (a.size() != b.size()) return false;
      auto left = a.begin();
      auto right = b.begin();
      for (; left != a.end(); ++left, ++right) {
        if (a.IsSequence() ? !sameDocument(*left, *right)
                           : !sameDocument(left->first, right->first) || !sameDocument(left->second, right->second))
          return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// A text the next start could not read back as the document would cost the
// learner every setting: it is not written at all.
bool readsBackEqual(YAML::Node const& document, std::string const& text) {
  try {
    return sameDocument(document, YAML::Load(text));
  } catch (YAML::Exception const& e) {
    VLOG_DEBUG("The emitted settings do not read back: {}\n", e.what());
    return false;
  }
}

}  // namespace

std::string emitDocument(YAML::Node const& document, bool& ok) {
  YAML::Emitter out;
  emitNode(out, document);
  std::string text(out.c_str(), out.size());
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  ok = out.good() && readsBackEqual(document, text);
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
