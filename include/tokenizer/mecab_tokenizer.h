// Tokenizer::MeCabTokenizer: splits text with MeCab and the UniDic MeCab
// dictionary, marks the tokens a tokenizer dictionary knows, and can merge
// runs of short morphemes back into one dictionary word.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/token.h"
#include "tokenizer/tokenizer_dict.h"
#include "velra_export.h"

namespace Tokenizer {

class VELRA_API MeCabTokenizer {
 public:
  struct Options {
    std::string dicdir;                  // the MeCab dictionary folder
    bool merge_compounds = true;         // merge token runs into dictionary words
    std::size_t max_compound_tokens = 6; // the most tokens one merge joins
  };
  class Impl;

  // Loads the dictionary folder; a folder MeCab cannot load leaves an
  // object that is not ok() and tokenizes nothing. The dictionary (may be
  // null) is borrowed.
  MeCabTokenizer(Options options, const ITokenizerDict* dict);
  ~MeCabTokenizer();
  MeCabTokenizer(MeCabTokenizer&&) noexcept;
  MeCabTokenizer& operator=(MeCabTokenizer&&) noexcept;

  bool ok() const;
  const std::string& error() const;

  // MeCab's morphemes (and the white space it passed over) with code-point
  // offsets; invalid UTF-8 gives none. Throws LuaScripting::LuaException
  // when merging cannot read its refused parts of speech.
  std::vector<Token> tokenize(std::string_view text) const;
  std::vector<std::string> words(std::string_view text) const;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace Tokenizer
