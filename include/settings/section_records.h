// The typed records of the settings sections that have rules of their own:
// one dictionary's entry, the romanization choice and the Anki section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Settings {

// One dictionary's settings under `dictionaries.<name>`. `name` is empty
// when the document has no section of that name.
struct DictionaryEntry {
  std::string name;
  std::vector<std::string> urls;
  bool enabled = false;
  std::int64_t last_update = 0;  // Unix seconds of the last build, 0 for never
};

struct RomanizationSettings {
  std::string mode;  // empty when the document has no `romanization` section
};

// The `anki` section. A new record holds the built-in defaults; reading
// replaces only the fields whose keys the document has.
struct AnkiSettings {
  std::string host = "127.0.0.1";
  std::int32_t port = 8765;
  std::int32_t timeout_ms = 5000;
  std::string deck = "VelraDesk";
  std::string model = "Basic";
  std::string tag_prefix = "velradesk";
  bool auto_tag_jlpt = true;
  bool auto_tag_pos = false;
  std::string surface = "Expression";
  std::string reading = "Reading";
  std::string meaning = "Meaning";
  std::string example_ja = "SentenceJa";
  std::string example_en = "SentenceEn";
  std::string source_deck;
  std::string source_tag;
  std::int32_t session_limit = 30;
  bool include_new = true;
};

}  // namespace Settings
