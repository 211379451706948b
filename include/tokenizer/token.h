// Tokenizer::Token: one token of a tokenization, with code-point offsets into
// the whole input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Tokenizer {

struct Token {
  std::string text;                 // UTF-8
  std::size_t start = 0;            // first code point, counted from 0
  std::size_t end = 0;              // one past the last code point
  std::optional<std::uint32_t> dict_id;  // only for dictionary matches that have one
  bool known = false;               // the token is a dictionary match
  int char_class = 6;               // class of the first code point, 0 to 6

  bool operator==(const Token&) const = default;
};

// The classes of a token's first code point; each engine has its own ranges.
enum CharClass : int {
  kKanji = 0,
  kHiragana = 1,
  kKatakana = 2,
  kLatin = 3,
  kDigit = 4,
  kPunctuation = 5,
  kOther = 6,
};

}  // namespace Tokenizer
