// A tokenizer dictionary and a UniDic source that wrap real ones for one pass
// and keep every call with its argument, so a benchmark can replay exactly
// those calls on the real ones as its floor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grammar/unidic_source.h"
#include "tokenizer/tokenizer_dict.h"

namespace velra_bench {

class RecordingDict : public Tokenizer::ITokenizerDict {
 public:
  enum Kind { Contains, LookupId, Frequency };
  struct Call {
    Kind kind;
    std::u32string text;
  };
  explicit RecordingDict(const Tokenizer::ITokenizerDict& real) : real(real) {}
  bool contains(std::u32string_view text) const override {
    calls.push_back({Contains, std::u32string(text)});
    return real.contains(text);
  }
  std::optional<std::uint32_t> lookupId(std::u32string_view text) const override {
    calls.push_back({LookupId, std::u32string(text)});
    return real.lookupId(text);
  }
  unsigned frequency(std::u32string_view text) const override {
    calls.push_back({Frequency, std::u32string(text)});
    return real.frequency(text);
  }
  // Makes the same calls on the real dictionary; returns a checksum.
  std::size_t replay() const {
    std::size_t sum = 0;
    for (const Call& call : calls) {
      if (call.kind == Contains) sum += real.contains(call.text);
      else if (call.kind == LookupId) sum += real.lookupId(call.text).value_or(0);
      else sum += real.frequency(call.text);
    }
    return sum;
  }
  const Tokenizer::ITokenizerDict& real;
  mutable std::vector<Call> calls;
};

class RecordingSource : public Grammar::IUniDicSource {
 public:
  explicit RecordingSource(const Grammar::IUniDicSource& real) : real(real) {}
  std::optional<Search::UniDicEntry> lookupFirst(std::string_view surface) const override {
    lookups.emplace_back(surface);
    return real.lookupFirst(surface);
  }
  std::string longestKnownPrefix(std::string_view text) const override { return real.longestKnownPrefix(text); }
  std::vector<Grammar::UniDicMorpheme> commonPrefixMorphemes(std::string_view text) const override {
    prefixes.emplace_back(text);
    return real.commonPrefixMorphemes(text);
  }
  std::size_t replay() const {
    std::size_t sum = 0;
    for (const auto& text : prefixes) sum += real.commonPrefixMorphemes(text).size();
    for (const auto& word : lookups) sum += real.lookupFirst(word).has_value();
    return sum;
  }
  const Grammar::IUniDicSource& real;
  mutable std::vector<std::string> prefixes, lookups;
};

}  // namespace velra_bench
