// The reader of JMdict reference texts (the xref and ant columns): one
// reference per line, a word optionally followed by "・" and a sense number.
#pragma once

#include <string>
#include <vector>

#include "search/jmdict_references.h"

namespace Search {

// One reference per non-empty line, in line order. A sense number too large
// for an int is treated as absent; the word is still the part before it.
std::vector<JmdictReference> parseCrossReferences(const std::string& text);

}  // namespace Search
