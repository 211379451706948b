// Tokenizer::ITokenizerDict: the dictionary an engine consults, on spans of
// UTF-32 code points.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "velra_export.h"

namespace Tokenizer {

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
