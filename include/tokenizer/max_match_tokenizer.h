// Tokenizer::MaxMatchTokenizer: splits text without MeCab, by greedy longest
// match of Japanese runs against a tokenizer dictionary, with an optional
// right-to-left pass, trailing-particle split and UniDic re-check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grammar/unidic_source.h"
#include "tokenizer/options.h"
#include "tokenizer/token.h"
#include "tokenizer/tokenizer_dict.h"
#include "velra_export.h"

namespace Tokenizer {

class VELRA_API MaxMatchTokenizer {
 public:
  // The dictionary (and the source, which may be null) are borrowed and
  // must outlive the tokenizer.
  MaxMatchTokenizer(const ITokenizerDict& dict, Options options);
  MaxMatchTokenizer(const ITokenizerDict& dict, Options options, const Grammar::IUniDicSource* source);

  // Tokens in input order with code-point offsets; invalid UTF-8 gives none.
  // Throws LuaScripting::LuaException when the particle set cannot be read.
  std::vector<Token> tokenize(std::string_view text) const;
  std::vector<std::string> words(std::string_view text) const;

 private:
  const ITokenizerDict& dict;
  Options options;
  const Grammar::IUniDicSource* source;
};

}  // namespace Tokenizer
