// Tokenizer::ITokenizer: what every tokenizer engine offers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/token.h"
#include "velra_export.h"

namespace Tokenizer {

class VELRA_API ITokenizer {
 public:
  virtual ~ITokenizer();
  // The tokens in input order.
  virtual std::vector<Token> tokenize(std::string_view text) const = 0;
  // The text of each token of tokenize, in the same order.
  virtual std::vector<std::string> words(std::string_view text) const = 0;
  // "maxmatch" or "mecab".
  virtual const char* name() const = 0;
};

}  // namespace Tokenizer
