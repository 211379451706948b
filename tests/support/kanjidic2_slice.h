// Real KANJIDIC2 rows for the kanji search's tests: chosen characters of
// Debian's kanjidic2.xml.gz, written into the kanji tables as the compiler does.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <string>
#include <vector>

namespace velra_test {

// Debian's KANJIDIC2 (package kanjidic-xml).
std::string kanjidic2Path();

// The standard slice: common kanji, kanji whose code point the file writes in
// upper-case hex (丏 is "4E0F"), a rare-range kanji (㐬), a kanji with stroke
// miscounts (違), a supplementary-plane character (𠀋) and a compatibility
// ideograph (﨑).
const std::vector<std::string>& kanjidic2Slice();

// Stores the characters whose literal is listed, in file order, into the
// existing kanji tables of db, each reading and meaning under its character's
// KanjiDict ID (on fresh tables the n-th character gets ID n). Returns how
// many characters were stored; throws std::runtime_error when the file
// cannot be read.
std::size_t loadKanjidic2(SQLite::Database& db, const std::vector<std::string>& literals);

// A corpus file in folder with the kanji tables holding the standard slice.
std::string makeKanjiCorpus(const std::string& folder);

}  // namespace velra_test
