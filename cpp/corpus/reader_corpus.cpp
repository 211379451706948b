// The reader corpus: the published, compacted copy of a complete corpus.
#include <SQLiteCpp/SQLiteCpp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "corpus/corpus_install.h"
#include "corpus/database_error_log.h"
#include "corpus/sql_identifier.h"
#include "dicts/published_corpus.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace DictManagement {

namespace {

// One table a publishable corpus must hold: table is the exact name in the database, label the
// text shown to the user when it is absent or empty.
struct RequiredTable {
  const char* table;
  const char* label;
};

constexpr RequiredTable kRequired[] = {
    {"KanjiElement", "JMdict (words)"},
    {"ReadElement", "JMdict readings"},
    {"GLOSS", "JMdict meanings"},
    {"KanjiDict", "KANJIDIC (kanji)"},
    {"KanjiVG", "KanjiVG (stroke order)"},
    {"KanjiVG_stroke", "KanjiVG strokes"},
    {"TatoebaJPNExamples", "Tatoeba sentences"},
    {"TatoebaJPNENGLinks", "Tatoeba translations"},
    {"TatoebaIndices", "Tatoeba word index"},
    {"UniDic", "UniDic (word segmentation)"},
    {"JLPT", "JLPT levels"},
    {"WordNetSynonyms", "Japanese WordNet"},
};
// Kept apart from kRequired because it concerns a column of UniDic, not a table. When UniDic
// itself is absent, both its own label and this one are reported.
constexpr char kAccentLabel[] = "UniDic pitch accent";

// False for a missing table, an empty one and one that cannot be read, so all three end up in the
// same list of missing dictionaries.
bool tableHasRows(SQLite::Database& db, const char* table) {
  try {
    SQLite::Statement exists(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?;");
    exists.bind(1, table);
    if (!exists.executeStep() || exists.getColumn(0).getInt() == 0) return false;
    // A table name cannot be bound as a parameter, so it is quoted into the text. EXISTS stops at
    // the first row, which keeps the test cheap on large tables.
    return db.execAndGet("SELECT EXISTS(SELECT 1 FROM " + Razudud::quoteIdentifier(table) + ");").getInt() != 0;
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ReaderCorpus: {} unreadable: {}\n", table, e.what());
    return false;
  }
}

bool accentMarksPresent(SQLite::Database& db) {
  try {
    // Yields 0 both when the column is absent and when the whole table is, so the query below does
    // not fail on an unknown name.
    if (db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('UniDic') WHERE name='accent_type';").getInt() == 0)
      return false;
    // One entry with a non-empty mark is enough.
    return db.execAndGet("SELECT EXISTS(SELECT 1 FROM UniDic WHERE accent_type IS NOT NULL AND accent_type != '');")
               .getInt() != 0;
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ReaderCorpus: accent columns unreadable: {}\n", e.what());
    return false;
  }
}

// A fresh name beside the artifact that VACUUM INTO may create.
std::string temporaryArtifactName(const std::string& artifactPath) {
  // mkstemp finds an unused name by creating the file; it is then removed, leaving the name free
  // for VACUUM INTO, which refuses a target that already has content.
  std::string name = artifactPath + ".tmp-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return artifactPath + ".tmp";
  ::close(fd);
  ::unlink(name.c_str());
  return name;
}

}  // namespace

ReaderCorpusResult makeReaderCorpus(const std::string& sourcePath, const std::string& artifactPath,
                                    const std::function<void(const std::string&)>& progress) {
  VELRA_TIMED_AS("DictManagement::makeReaderCorpus");
  ReaderCorpusResult result;
  const auto reportStage = [&](const std::string& stage) {
    VLOG_INFO("ReaderCorpus: {}\n", stage);
    if (progress) progress(stage);
  };
  std::error_code ec;
  if (!fs::exists(sourcePath, ec) || ec) {
    result.error = "Source corpus not found: " + sourcePath;
    return result;
  }
  const auto size = fs::file_size(sourcePath, ec);
  // For information only: a size that cannot be read becomes 0 and does not stop the work.
  result.sourceBytes = ec ? 0 : static_cast<std::int64_t>(size);

  // Declared outside the try so that the handler can remove a partly written file; still empty
  // when the failure came before a name was chosen.
  std::string temporary;
  try {
    // Read-only is enough, since VACUUM INTO writes to another file and leaves the source
    // unchanged.
    SQLite::Database db(sourcePath, SQLite::OPEN_READONLY);
    reportStage("checking what the corpus holds");
    for (const auto& required : kRequired)
      if (!tableHasRows(db, required.table)) result.missing.emplace_back(required.label);
    if (!accentMarksPresent(db)) result.missing.emplace_back(kAccentLabel);
    if (!result.missing.empty()) {
      std::string labels;
      // Every gap is collected before stopping, so the user sees the full list at once, such as
      // "JLPT levels, Japanese WordNet".
      for (const auto& label : result.missing) labels += (labels.empty() ? "" : ", ") + label;
      result.error = "This corpus is missing " + labels +
                     " - it cannot be published. Turn those dictionaries on and rebuild first.";
      return result;
    }
    reportStage("verifying the database structure");
    // The argument 1 stops the check at the first problem; a sound database answers with the
    // single row "ok".
    const std::string check = db.execAndGet("PRAGMA quick_check(1);").getString();
    if (check != "ok") {
      result.error = "The source corpus failed SQLite's own check: " + check;
      return result;
    }
    reportStage("writing the artifact");
    // Written beside the artifact and renamed over it, so an earlier one
    // survives a failed write.
    temporary = temporaryArtifactName(artifactPath);
    SQLite::Statement vacuum(db, "VACUUM INTO ?;");
    // The target of VACUUM INTO may be an expression, so the path is bound and needs no quoting.
    vacuum.bind(1, temporary);
    vacuum.exec();
  } catch (const SQLite::Exception& e) {
    result.error = std::string("SQLite error: ") + e.what();
    Razudud::logDatabaseError("ReaderCorpus", e, "makeReaderCorpus");
    if (!temporary.empty()) detail::removeQuietly(temporary);
    return result;
  }
  // Must precede the rename, or a crash could leave the artifact's name on incomplete data in
  // place of the earlier copy.
  if (!detail::syncFile(temporary)) {
    result.error = "SQLite error: the artifact could not be written to disk";
    detail::removeQuietly(temporary);
    return result;
  }
  fs::rename(temporary, artifactPath, ec);
  if (ec) {
    result.error = "SQLite error: " + ec.message();
    detail::removeQuietly(temporary);
    return result;
  }
  detail::syncFolder(artifactPath);
  const auto written = fs::file_size(artifactPath, ec);
  // The artifact is already in place, so failing to read its size gives 0 bytes but still counts
  // as success.
  result.artifactBytes = ec ? 0 : static_cast<std::int64_t>(written);
  result.ok = true;
  return result;
}

}  // namespace DictManagement
