// Small JMdict documents for the JMdict compilers' tests: the real DTD's
// form with a few entity declarations, and entries that show the edge cases.
#pragma once

#include <string>

namespace velra_test {

// The 明白 entry (two senses, two ke_pri, re_nokanji, two lsource, a German
// gloss), an entry without ent_seq, and one whose pos is two references.
extern const char* const kJmdictEntries;

// A whole JMdict document holding `entries`.
std::string jmdictDocument(const std::string& entries);

// n entries 3000001..3000000+n, each with one of every table's rows.
std::string generatedJmdictEntries(int n);

}  // namespace velra_test
