// Search::SearchRequest: what a caller asks a dictionary search for. A plain
// record; the SQL wildcards "%" and "_" in the text are meaningful to the
// strategies that match with LIKE.
#pragma once

#include <string>

namespace Search {

struct SearchRequest {
  std::string stringToSearch;
  std::string language = "eng";  // compared with the gloss column g_lang
  bool searchInKanji = false;
  bool searchInReading = false;
  bool searchInGlossary = false;
  bool searchInExamples = false;  // carried for scripts; no search reads it
  bool goodExamplesOnly = false;  // read by the example-sentence strategies
};

}  // namespace Search
