// The test corpus with real UniDic rows: the standard rows of every other
// dictionary, and in table UniDic the lexicon rows of a slice of surfaces.
#pragma once

#include <set>
#include <string>

#include "support/test_corpus.h"

namespace velra_test {

// Surfaces of the standard slice: 食べる with its conjugated forms, nouns and
// particles of one short sentence, a lemma that is no row's surface
// (ショート-short), an adverb whose accent cell holds a comma (ああ) and a
// kaomoji whose surface does ("(‐c_,‐。)").
const std::set<std::string>& uniDicSlice();

// Writes the corpus under folder and returns the path to search; the rows'
// IDs follow the lexicon's file order.
std::string makeUniDicTestCorpus(const std::string& folder, CorpusForm form,
                                 const std::set<std::string>& surfaces = uniDicSlice());

}  // namespace velra_test
