// The real UniDic 3.1.1 lexicon that Debian's unidic-mecab installs, read
// and stored as the UniDic compiler stores it (cells 0-16 and 28-30).
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velra_test {

inline constexpr char kUniDicLexiconPath[] = "/usr/share/mecab/dic/unidic/lex_3_1.csv";
// Debian's compiled UniDic MeCab dictionary (dicrc is a link there too).
inline constexpr char kUniDicMecabDir[] = "/var/lib/mecab/dic/unidic";

// Makes `folder` (created when missing) a MeCab dictionary folder of
// symbolic links to Debian's files: those named, by default the five that
// MeCab loads.
void linkMecabDictionary(const std::string& folder,
                         const std::vector<std::string>& files = {"sys.dic", "matrix.bin", "char.bin",
                                                                  "unk.dic", "dicrc"});

// The cells of one comma-separated line: a cell that starts with a double
// quote runs to its closing quote, keeps the commas inside it and reads ""
// as one quote; the outer quotes are dropped.
std::vector<std::string> lexiconCells(std::string_view line);

// Appends to table UniDic (which must exist) every row of the lexicon file
// whose surface is one of `surfaces`, or every row when the set is empty, in
// file order, in one transaction. Returns the number of rows; throws
// std::runtime_error when the file cannot be read. A file of 1 MiB or more is
// parsed once per build tree and its rows copied out of that (every row
// inside SQLite when `db` has no transaction open).
std::size_t loadUniDicLexicon(SQLite::Database& db, const std::set<std::string>& surfaces = {},
                              const std::string& path = kUniDicLexiconPath);

// The same rows, always read from the file itself.
std::size_t parseUniDicLexicon(SQLite::Database& db, const std::set<std::string>& surfaces = {},
                               const std::string& path = kUniDicLexiconPath);

// The distinct readings in kana of the lexicon (cell 24, the form as
// written in kana: ヴァイオリン where the lemma reading is バイオリン); throws
// std::runtime_error when the file cannot be read.
std::set<std::string> uniDicKanaReadings(const std::string& path = kUniDicLexiconPath);

}  // namespace velra_test
