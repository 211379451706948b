// Grammar::stemmingFallback: the lemma the Lua stemmer finds for a word
// UniDic does not know, as the fallback of Grammar::Lemmatizer.
#pragma once

#include <string>
#include <string_view>

#include "velra_export.h"

namespace Grammar {

// For a word that ends in hiragana, the module Stemmer's own best plain
// form (getBestPlainForm), "" when it has none; "" for any other word and
// for ill-formed UTF-8. Throws LuaScripting::LuaException when the module
// cannot be loaded or its call fails; a failed load is tried again.
VELRA_API std::string stemmingFallback(std::string_view word);

}  // namespace Grammar
