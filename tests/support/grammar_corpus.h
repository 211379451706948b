// A corpus of real data for the grammar tests: the JMdict entries of the
// fixture grammar/jmdict-slice.xml (real entries of the shared JMdict-layout
// file), and the UniDic lexicon rows whose surface is one of the grammar
// words, merged into a main corpus as production corpora are.
#pragma once

#include <set>
#include <string>

namespace velra_test {

// The surfaces of the UniDic rows: verbs of every class, adjectives, nouns,
// and the conjugated forms the stemmer and the analyzer meet.
const std::set<std::string>& grammarWords();

struct GrammarCorpusParts {
  bool jmdict = true;
  bool unidic = true;
};

// Writes the corpus under folder and returns the merged main corpus's path.
// Without either part the corpus has every registry table and no rows.
std::string makeGrammarCorpus(const std::string& folder, GrammarCorpusParts parts = {});

// makeGrammarCorpus, copied to the main-database path of the settings that a
// SettingsEnv set up.
void installGrammarCorpus(const std::string& folder, GrammarCorpusParts parts = {});

// The texts that analysing `words` can look up: every run of a word's code
// points, alone and with each dictionary-form ending (る, う, く, い, だ,
// する, ...) after it. A slice of real data holding these answers as the
// whole corpus would.
std::set<std::string> lookupForms(const std::set<std::string>& words);

// A corpus of real data for the analysis of `words`: the entries of the
// JMdict-layout file at jmdictXml that hold one of lookupForms(words) as a
// written form or reading, and Debian's UniDic rows whose surface is one,
// installed as the main corpus of the settings that a SettingsEnv set up.
void installRealWordCorpus(const std::string& folder, const std::set<std::string>& words,
                           const std::string& jmdictXml);

}  // namespace velra_test
