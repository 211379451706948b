/*
 * Loads rows of a UniDic lexicon file into the UniDic table, either straight from the text or, for
 * large files, through a parsed copy kept as a database. Both ways give the same rows in file
 * order, and an empty set of surfaces selects the whole lexicon. Lines are split by lexiconCells,
 * and surfaceOf lets the parser drop unwanted lines before that work.
 */
#include "support/unidic_lexicon.h"

#include "corpus/corpus_tables.h"
#include "dicts/delimited_reader.h"
#include "support/parsed_cache.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace velra_test {

namespace {

// The compiler's columns: cells 0 to 16, then 28 to 30, all as text.
constexpr char kColumns[] =
    "surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, conjugation_type, conjugation_form, "
    "lemma_reading, lemma, surface_form, pronunciation_form, surface_base, pronunciation_base, language_type, "
    "accent_type, accent_con_type, accent_mod_type";
// The order follows kColumns: position i here feeds column i there, so both must change together.
// Cells 0 to 16 fill parameters 1 to 17; cell 28 then goes to parameter 18.
constexpr std::array<std::size_t, 20> kStoredCells = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                      10, 11, 12, 13, 14, 15, 16, 28, 29, 30};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The surface alone, without splitting the whole line: most rows are
// skipped on it.
std::string surfaceOf(std::string_view line) {
  // A quoted surface may itself hold a comma, so the first comma need not end it and the line is
  // split in full.
  if (!line.empty() && line.front() == '"') return lexiconCells(line).front();
  return std::string(line.substr(0, line.find(',')));
}

}  // namespace

std::vector<std::string> lexiconCells(std::string_view line) {
  // The file is read in binary, so a CRLF line still ends in a carriage return that would stick to
  // the last cell.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return DelimitedReader::split(line, ',', true);
}

std::size_t parseUniDicLexicon(SQLite::Database& db, const std::set<std::string>& surfaces,
                               const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the UniDic lexicon " + path);
  // An exception before the commit rolls back the rows inserted so far.
  SQLite::Transaction transaction(db);
  std::string values = "?";
  for (std::size_t i = 1; i < kStoredCells.size(); ++i) values += ", ?";
  SQLite::Statement insert(db, std::string("INSERT INTO UniDic (") + kColumns + ") VALUES (" + values + ");");
  std::size_t rows = 0;
  std::string line;
  for (bool first = true; std::getline(in, line); first = false) {
    std::string_view text = line;
    // Left in place, the mark would become part of the first surface, which would then match no
    // lookup.
    if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.empty() || (!surfaces.empty() && !surfaces.count(surfaceOf(text)))) continue;
    const std::vector<std::string> cells = lexiconCells(text);
    int parameter = 1;
    // All 20 parameters are bound for each row, so nothing carries over from the row before; a
    // short line gets empty text for its missing cells.
    for (std::size_t cell : kStoredCells)
      insert.bind(parameter++, cell < cells.size() ? cells[cell] : std::string());
    insert.exec();
    insert.reset();
    ++rows;
  }
  // getline stops alike at the end of the file and on a read error; this check keeps a partial
  // lexicon from being committed.
  if (in.bad()) throw std::runtime_error("reading the UniDic lexicon failed: " + path);
  transaction.commit();
  return rows;
}

namespace {

// The whole lexicon parsed once per build tree: a table UniDic of every row
// in file order, with its surfaces indexed.
std::filesystem::path parsedLexicon(const std::string& path) {
  return parsedCache("unidic", path, "rows 1", [&](SQLite::Database& db) {
    db.exec(createTableSql(Table::UniDic, false));
    parseUniDicLexicon(db, {}, path);
    db.exec("CREATE INDEX UniDic_surface ON UniDic (surface)");
  });
}

// Looks each surface up through the cache's index instead of scanning the lexicon. Returns the
// number of rows copied; a surface without rows adds none.
std::size_t copyFromCache(SQLite::Database& db, const std::set<std::string>& surfaces,
                          const std::filesystem::path& cachePath) {
  if (surfaces.empty()) return copyWholeTable(cachePath, db, "UniDic", kColumns);
  SQLite::Transaction transaction(db);
  SQLite::Database cache = openParsedCache(cachePath);
  // Rows of all the surfaces in the file's order, as a read of the file gives.
  std::vector<sqlite3_int64> rowids;
  SQLite::Statement bySurface(cache, "SELECT rowid FROM UniDic WHERE surface = ?");
  for (const std::string& surface : surfaces) {
    bySurface.reset();
    bySurface.bind(1, surface);
    while (bySurface.executeStep()) rowids.push_back(bySurface.getColumn(0).getInt64());
  }
  // The set yields surfaces in sorted order: if the first has rowid 5 and the next rowid 2,
  // sorting restores 2, 5.
  std::sort(rowids.begin(), rowids.end());
  RowCopier copier(cache, db, "UniDic", kColumns, " WHERE rowid = ?");
  for (sqlite3_int64 rowid : rowids) copier.copy(rowid);
  transaction.commit();
  return rowids.size();
}

}  // namespace

// The size picks the way: from kCachedFromBytes upward the parsed copy is used, and smaller files
// are read directly. A missing file throws here, before any cache is touched.
std::size_t loadUniDicLexicon(SQLite::Database& db, const std::set<std::string>& surfaces,
                              const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) throw std::runtime_error("cannot read the UniDic lexicon " + path);
  if (size >= kCachedFromBytes) return copyFromCache(db, surfaces, parsedLexicon(path));
  return parseUniDicLexicon(db, surfaces, path);
}

std::set<std::string> uniDicKanaReadings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the UniDic lexicon " + path);
  std::set<std::string> readings;
  std::string line;
  for (bool first = true; std::getline(in, line); first = false) {
    std::string_view text = line;
    if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::vector<std::string> cells = lexiconCells(text);
    // Needs at least 25 cells; shorter lines, empty cells and "*" are skipped, and the set merges
    // repeats.
    if (cells.size() > 24 && !cells[24].empty() && cells[24] != "*") readings.insert(cells[24]);
  }
  return readings;
}

// Links the files instead of copying them. An existing folder is accepted, but an existing name in
// it makes create_symlink throw.
void linkMecabDictionary(const std::string& folder, const std::vector<std::string>& files) {
  std::filesystem::create_directories(folder);
  for (const std::string& file : files)
    std::filesystem::create_symlink(std::filesystem::path(kUniDicMecabDir) / file,
                                    std::filesystem::path(folder) / file);
}

}  // namespace velra_test
