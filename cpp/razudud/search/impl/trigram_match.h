// The FTS5 query by which a trigram index narrows LIKE '%text%': the rows it
// names are a superset of the rows the LIKE matches, never fewer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Search {

// Every run of three or more characters between the LIKE wildcards % and _,
// each as a quoted phrase, all required, up to 64 characters in all (a run
// beyond them is cut or left out). Nothing when no run is that long
// (a trigram index cannot serve it) or the text is not valid UTF-8 without
// NUL, where index and LIKE might count characters differently.
std::optional<std::string> trigramMatch(std::string_view text);

}  // namespace Search
