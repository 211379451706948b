/*
 * Default answers for a dictionary that overrides only part of ITokenizerDict: lookupId and
 * frequency find nothing and record in `defaults` that the base version ran.
 */
#include "tokenizer/tokenizer.h"
#include "tokenizer/tokenizer_dict.h"

namespace Tokenizer {

ITokenizer::~ITokenizer() = default;

ITokenizerDict::~ITokenizerDict() = default;

std::optional<std::uint32_t> ITokenizerDict::lookupId(std::u32string_view) const {
  defaults.fetch_or(kLookupIdBit, std::memory_order_relaxed);
  return std::nullopt;
}

unsigned ITokenizerDict::frequency(std::u32string_view) const {
  defaults.fetch_or(kFrequencyBit, std::memory_order_relaxed);
  return 0;
}

// The reading is ignored, so the lookup goes by text alone.
std::optional<std::uint32_t> ITokenizerDict::lookupLemmaId(std::u32string_view text, const LemmaReading&) const {
  return lookupId(text);
}

}  // namespace Tokenizer
