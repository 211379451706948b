/*
 * Fills the WordNetSynonyms table from one tab-separated text inside a ZIP archive. compile only
 * delegates to compileOneSource; the reading is in parseDictionary, which extracts the entry to a
 * working path, loads it whole into memory and inserts a row for each line with the right number
 * of columns. A failed extraction or a std::exception inside the try block gives false, while a
 * line with another column count is logged and skipped.
 */
#include "dicts/wordnet_synonyms_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

#include "corpus/corpus_access_point.h"
#include "corpus/unpacked_file.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

constexpr const char kKey[] = "WORDNET_SYN";
constexpr const char kEntry[] = "wnjpn-syn-database.1.0/jwn_synonyms.ver.1.0";
// Must equal the number of placeholders in the INSERT, because the bind loop fills exactly this
// many.
constexpr std::size_t kFields = 4;

}  // namespace

std::unique_ptr<WordNetSynonymsCompiler> WordNetSynonymsCompilerPtr(std::string const& fileName) {
  return std::make_unique<WordNetSynonymsCompiler>(fileName);
}

WordNetSynonymsCompiler::WordNetSynonymsCompiler(std::string const& fileName)
    : BaseDictCompiler(fileName, "WordNetSynonyms", {Table::WordNetSynonyms}) {}

std::string WordNetSynonymsCompiler::getSelfName() { return kKey; }

bool WordNetSynonymsCompiler::drop() { return dropTables({Table::WordNetSynonyms}); }

bool WordNetSynonymsCompiler::createTables() { return createOwnTables({Table::WordNetSynonyms}); }

CompileStatus WordNetSynonymsCompiler::compile(bool force) {
  VELRA_TIMED();
  return compileOneSource(force);
}

bool WordNetSynonymsCompiler::parseDictionary(std::string const& file) {
  VELRA_TIMED();
  VLOG_DEBUG("Opening {0} for parsing\n", file);
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive {}\n", file);
  const UnpackedFile working(file);
  try {
    if (!Unpacker{file, ZIP}.extract(kEntry, working.path)) {
      VLOG_DEBUG("Could not extract file {}\n", file);
      return false;
    }
    const std::string text = readFile(working.path);
    VLOG_DEBUG("Synonyms file size: {}\n", text.size());
    // One statement for all rows; the rows are those of one per line.
    SQLite::Statement insert(
        *corpus->database(),
        fmt::format("INSERT INTO {} (wordID, wordLemma, synonymID, synonymLemma) VALUES (?, ?, ?, ?);",
                    tableNameById.at(Table::WordNetSynonyms)));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // getline removes only the '\n', so with CRLF line ends the '\r' would otherwise be stored
      // at the end of synonymLemma.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto fields = splitString(line, '\t');
      if (fields.size() != kFields) {
        VLOG_DEBUG("Line {} has {} columns instead of 4\n", line, fields.size());
        continue;
      }
      // SQLite numbers parameters from 1, so fields[0] goes to parameter 1 and fields[3] to
      // parameter 4.
      for (std::size_t i = 0; i < kFields; ++i) insert.bind(static_cast<int>(i + 1), fields[i]);
      insert.exec();
      // An executed statement takes new bindings only after a reset.
      insert.reset();
    }
  } catch (std::exception const& e) {
    // SQLite errors among them: the table is rolled back.
    VLOG_DEBUG("Decompression failed: {}\n", e.what());
    return false;
  }
  VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
  return true;
}
