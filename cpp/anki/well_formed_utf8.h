// isWellFormedUtf8: whether a host's text is UTF-8 as the standard defines
// it, so that nothing else is written into a request or the store.
#pragma once

#include <string_view>

namespace Anki {

// Overlong forms, surrogates, code points past U+10FFFF and cut-short
// sequences are ill-formed.
bool isWellFormedUtf8(std::string_view text);

}  // namespace Anki
