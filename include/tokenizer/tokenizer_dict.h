// Tokenizer::ITokenizerDict: the dictionary an engine consults, on spans of
// UTF-32 code points.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "velra_export.h"

namespace Tokenizer {

// The classes of words that inflect, as a morphological analyser reads them.
enum class WordClass : int { Verb, Adjective, Auxiliary };

// How the analyser read an inflected token: its lemma, its base form as
// written (ある where the lemma is 有る), the lemma's reading (in either
// kana) and its class. The texts are UTF-8 views that the caller keeps alive
// for the call.
struct LemmaReading {
  std::string_view lemma;
  std::string_view written;
  std::string_view reading;
  WordClass wordClass = WordClass::Verb;
};

class VELRA_API ITokenizerDict {
 public:
  ITokenizerDict() = default;
  ITokenizerDict(const ITokenizerDict&) {}
  ITokenizerDict& operator=(const ITokenizerDict&) { return *this; }
  virtual ~ITokenizerDict();

  virtual bool contains(std::u32string_view text) const = 0;
  // Default: no id.
  virtual std::optional<std::uint32_t> lookupId(std::u32string_view text) const;
  // Larger is more common. Default: 0.
  virtual unsigned frequency(std::u32string_view text) const;
  // The entry of an inflected token by its lemma, none when no entry of the
  // lemma agrees with its class. Default: lookupId of the token's text.
  virtual std::optional<std::uint32_t> lookupLemmaId(std::u32string_view text, const LemmaReading& reading) const;

  // Whether a default body has answered on this object. Each default body
  // marks itself when it runs, so an engine can skip later calls that could
  // only give the default answer, without extra virtual slots.
  bool keepsDefaultLookupId() const { return (defaults.load(std::memory_order_relaxed) & kLookupIdBit) != 0; }
  bool keepsDefaultFrequency() const { return (defaults.load(std::memory_order_relaxed) & kFrequencyBit) != 0; }

 private:
  static constexpr unsigned kLookupIdBit = 1;
  static constexpr unsigned kFrequencyBit = 2;
  mutable std::atomic<unsigned> defaults{0};
};

}  // namespace Tokenizer
