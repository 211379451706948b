// Tokenizer::Options: the switches of the longest-match engine, passed by value.
#pragma once

#include <cstddef>

namespace Tokenizer {

struct Options {
  std::size_t max_match_length = 20;   // longest span tried, in code points
  bool backward_pass = false;          // also segment right to left, keep the better
  bool split_trailing_particle = true; // shorten a match ending in a one-character particle
  bool prefer_frequency = false;       // compare by frequency sums first (implies the backward pass)
  bool morph_recheck = false;          // re-segment all-hiragana matches with UniDic
};

}  // namespace Tokenizer
