/*
 * Escapes and quotes a search term byte by byte; multibyte UTF-8 characters contain no ASCII
 * bytes, so they stay whole.
 */
#include "anki/ac_search_term.h"

namespace Anki {

std::string ankiSearchTerm(std::string_view term) {
  std::string out;
  out.reserve(term.size() + 2);
  out += '"';
  for (char c : term) {
    if (c == '\\' || c == '"' || c == '*' || c == '_') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace Anki
