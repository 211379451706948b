// In-memory stand-ins for the tokenizers' dictionary and UniDic source, so
// that engine rules are tested on words and costs a test chooses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grammar/unidic_source.h"
#include "razudud/unicode/unicode_convert.h"
#include "tokenizer/tokenizer_dict.h"

namespace velra_test {

// Words with an entry id and a frequency each; counts its probes.
class FakeTokenizerDict : public Tokenizer::ITokenizerDict {
 public:
  struct Word {
    std::uint32_t id = 0;
    unsigned frequency = 0;
  };
  explicit FakeTokenizerDict(std::map<std::u32string, Word> words) : words(std::move(words)) {}

  bool contains(std::u32string_view text) const override {
    ++probes;
    return words.count(std::u32string(text)) > 0;
  }
  std::optional<std::uint32_t> lookupId(std::u32string_view text) const override {
    auto found = words.find(std::u32string(text));
    if (found == words.end()) return std::nullopt;
    return found->second.id;
  }
  unsigned frequency(std::u32string_view text) const override {
    auto found = words.find(std::u32string(text));
    return found == words.end() ? 0 : found->second.frequency;
  }

  std::map<std::u32string, Word> words;
  mutable int probes = 0;
};

// A FakeTokenizerDict that answers inflected tokens by lemma: the id of
// "lemma|reading|class" (class 0 verb, 1 adjective, 2 auxiliary), none for
// others; records each lemma question as that key.
class FakeLemmaDict : public FakeTokenizerDict {
 public:
  FakeLemmaDict(std::map<std::u32string, Word> words, std::map<std::string, std::uint32_t> lemmas)
      : FakeTokenizerDict(std::move(words)), lemmas(std::move(lemmas)) {}
  std::optional<std::uint32_t> lookupLemmaId(std::u32string_view, const Tokenizer::LemmaReading& r) const override {
    const std::string key = std::string(r.lemma) + "|" + std::string(r.written) + "|" + std::string(r.reading) + "|" +
                            std::to_string(static_cast<int>(r.wordClass));
    asked.push_back(key);
    auto found = lemmas.find(key);
    if (found == lemmas.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, std::uint32_t> lemmas;
  mutable std::vector<std::string> asked;
};

// A dictionary that keeps both default bodies.
class ContainsOnlyDict : public Tokenizer::ITokenizerDict {
 public:
  explicit ContainsOnlyDict(std::vector<std::u32string> words) : words(std::move(words)) {}
  bool contains(std::u32string_view text) const override {
    for (const auto& word : words)
      if (word == text) return true;
    return false;
  }
  std::vector<std::u32string> words;
};

// Morphemes by surface, in the order given; commonPrefixMorphemes answers
// those whose surface begins the text, in that order, and records its calls.
class FakeUniDicSource : public Grammar::IUniDicSource {
 public:
  explicit FakeUniDicSource(std::vector<Grammar::UniDicMorpheme> morphemes) : morphemes(std::move(morphemes)) {}

  std::optional<Search::UniDicEntry> lookupFirst(std::string_view surface) const override {
    lookups.emplace_back(surface);
    if (auto given = entries.find(std::string(surface)); given != entries.end()) return given->second;
    for (const auto& m : morphemes)
      if (m.surface == surface) {
        Search::UniDicEntry entry;
        entry.surface = m.surface;
        entry.lemma = m.lemma;
        entry.lemma_reading = m.lemmaReading;
        entry.POS1 = m.pos;
        entry.conjugation_type = m.conjugationType;
        entry.conjugation_form = m.conjugationForm;
        return entry;
      }
    return std::nullopt;
  }
  std::string longestKnownPrefix(std::string_view) const override { return {}; }
  std::vector<Grammar::UniDicMorpheme> commonPrefixMorphemes(std::string_view text) const override {
    prefixCalls.emplace_back(text);
    std::vector<Grammar::UniDicMorpheme> found;
    for (const auto& m : morphemes)
      if (!m.surface.empty() && text.substr(0, m.surface.size()) == m.surface) found.push_back(m);
    return found;
  }

  std::vector<Grammar::UniDicMorpheme> morphemes;
  // Entries that lookupFirst gives before any morpheme's.
  std::map<std::string, Search::UniDicEntry> entries;
  mutable std::vector<std::string> prefixCalls;
  mutable std::vector<std::string> lookups;
};

inline Grammar::UniDicMorpheme morpheme(const char* surface, int cost, const char* lemma = "",
                                        const char* pos = "") {
  return {surface, lemma, "", pos, "", "", cost};
}

}  // namespace velra_test
