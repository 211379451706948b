// The entries of Debian's EDICT word list (EUC-JP), decoded once per process:
// real written forms and readings for table-wide checks.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

struct EdictEntry {
  std::u32string written;  // the headword
  std::u32string reading;  // the kana in brackets, or the headword when it is kana
  std::string tags;        // the leading "(...)" groups of the first gloss, joined by ","
};

// All entries of /usr/share/edict/edict; empty when the file is missing.
std::vector<EdictEntry> const& edictEntries();

}  // namespace velra_test
