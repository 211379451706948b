// ankiSearchTerm: one term of an Anki search built from a deck, field or
// learner's text, quoted so that nothing in it acts as search syntax.
#pragma once

#include <string>
#include <string_view>

namespace Anki {

// The term in double quotes with a backslash before every \, ", * and _,
// e.g. ankiSearchTerm("deck:My \"JP\" deck") gives "deck:My \"JP\" deck" quoted.
std::string ankiSearchTerm(std::string_view term);

}  // namespace Anki
