// The engine of a tokenization: MeCab over the UniDic MeCab dictionary when
// the setting tokenizer.engine allows it and the folder loads, else the
// longest match.
#pragma once

#include <memory>
#include <string>

#include "grammar/unidic_source.h"
#include "tokenizer/options.h"
#include "tokenizer/tokenizer.h"
#include "tokenizer/tokenizer_dict.h"
#include "velra_export.h"

namespace Tokenizer {

// Never empty. The dictionary and the source (may be null) are borrowed and
// must outlive the tokenizer.
VELRA_API std::unique_ptr<ITokenizer> makeTokenizer(const ITokenizerDict& dict, Options options,
                                                    const Grammar::IUniDicSource* source);

// The folder "unidic-mecab" beside the main corpus when it holds sys.dic and
// matrix.bin, else "".
VELRA_API std::string mecabDictionaryDir();

}  // namespace Tokenizer
