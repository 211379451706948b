/*
 * Answers whether the corpus holds a dictionary and whether an update is cancelled. A presence
 * query runs a statement that counts the probed tables holding a row, and only a count of zero, a
 * missing file or a missing table means empty. Cancelling uses two flags: cancelUpdate raises a
 * request, takeUpdateCancelRequest turns it into a lasting state, and isUpdateCancelled is true
 * for either. An update run must clear the old state before it starts.
 */
#include "dicts/dict_mgmt.h"
#include "corpus/update_cancellation.h"
#include "corpus/presence_probe.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "metrics/metrics.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace DictManagement {

namespace {

struct Probe {
  const char* label;
  const char* statement;  // the number of probed tables that hold a row
};

// The sum runs from 0 to 5, and rows in one table are enough to count as present. If one of the
// five tables does not exist, the whole statement fails and the dictionary counts as empty,
// whatever the others hold.
constexpr Probe kKanji = {
    "KanjiDict",
    "SELECT(SELECT EXISTS(SELECT 1 FROM KanjiDict)) + (SELECT EXISTS(SELECT 1 FROM KanjiDictMeaning)) "
    "+(SELECT EXISTS(SELECT 1 FROM KanjiDictNanori)) +(SELECT EXISTS(SELECT 1 FROM KanjiDictOn)) "
    "+(SELECT EXISTS(SELECT 1 FROM KanjiDictKun))"};
constexpr Probe kKanjiVG = {
    "KanjiVG",
    "SELECT(SELECT EXISTS(SELECT 1 FROM KanjiVG)) +(SELECT EXISTS(SELECT 1 FROM KanjiVG_group)) "
    "+(SELECT EXISTS(SELECT 1 FROM KanjiVG_stroke))"};
constexpr Probe kJmDict = {
    "JMdict",
    "SELECT(SELECT EXISTS(SELECT 1 FROM KanjiElement)) + (SELECT EXISTS(SELECT 1 FROM ReadElement)) "
    "+(SELECT EXISTS(SELECT 1 FROM SenseElement)) +(SELECT EXISTS(SELECT 1 FROM POS)) "
    "+(SELECT EXISTS(SELECT 1 FROM GLOSS)) +(SELECT EXISTS(SELECT 1 FROM MISC))"};
// Looks at two of the Tatoeba tables; the links, English sentences and transcriptions do not
// affect the answer.
constexpr Probe kTatoeba = {
    "Tatoeba",
    "SELECT(SELECT EXISTS(SELECT 1 FROM TatoebaJPNExamples)) + (SELECT EXISTS(SELECT 1 FROM "
    "TatoebaIndices))"};
constexpr Probe kTatoebaAudio = {"Tatoeba audio", "SELECT EXISTS(SELECT 1 FROM TatoebaAudio)"};
constexpr Probe kJLPT = {"JLPT", "SELECT EXISTS(SELECT 1 FROM JLPT)"};
constexpr Probe kUniDic = {"UniDic", "SELECT EXISTS(SELECT 1 FROM UniDic)"};
constexpr Probe kWordNetSynonyms = {"WordNet synonyms",
                                    "SELECT EXISTS(SELECT 1 FROM WordNetSynonyms)"};

// A failed status call counts as missing too, for example when a folder on the path may not be
// searched.
bool fileMissing(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return ec || !std::filesystem::exists(status);
}

// The statements select scalar values without a FROM clause, so one row comes back and the step's
// result needs no check. A missing table throws while the statement is prepared.
bool countsNoTable(SQLite::Database& db, const std::string& statement) {
  SQLite::Statement query(db, statement);
  query.executeStep();
  return query.getColumn(0).getInt() == 0;
}

// A missing table is an absent dictionary; any other database error counts
// as present, so the update date decides instead.
bool emptyOnError(const std::string& label, const SQLite::Exception& e) {
  const std::string text = e.what() ? e.what() : "";
  // SQLite reports a missing table under its general error code, so the message text is what tells
  // it apart.
  if (text.find("no such table") != std::string::npos) {
    VLOG_DEBUG("{} is not in the corpus ({})\n", label, text);
    return true;
  }
  VLOG_INFO(
      "Could not check whether {} is in the corpus: {}. Treating it as present so the update "
      "date decides - answering \"empty\" here would re-download it.\n",
      label, text);
  return false;
}

// Empty means absent: no file or a missing table.
bool corpusTablesEmpty(const std::string& label, const std::string& statement) {
  // Comes before the open, because opening an absent file read-only fails with a message that
  // emptyOnError would count as present.
  if (fileMissing(Settings::getMainDatabasePath())) return true;
  try {
    SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READONLY);
    return countsNoTable(db, statement);
  } catch (const SQLite::Exception& e) {
    return emptyOnError(label, e);
  }
}

bool probe(const Probe& p) { return corpusTablesEmpty(p.label, p.statement); }

// The flags carry no other data, so relaxed order is enough.
std::atomic<bool> updateCancelRequested{false};
// Outlives the request it came from and stays up until clearUpdateCancelled.
std::atomic<bool> updateCancelled{false};

}  // namespace

bool isKanjiEmpty() {
  VELRA_TIMED();
  return probe(kKanji);
}

bool isKanjiVGEmpty() {
  VELRA_TIMED();
  return probe(kKanjiVG);
}

bool isJmDictEmpty() {
  VELRA_TIMED();
  return probe(kJmDict);
}

bool isTatoebaDictEmpty() {
  VELRA_TIMED();
  return probe(kTatoeba);
}

bool isTatoebaAudioEmpty() {
  VELRA_TIMED();
  return probe(kTatoebaAudio);
}

bool isJLPTdictEmpty() {
  VELRA_TIMED();
  return probe(kJLPT);
}

bool isUniDicEmpty() {
  VELRA_TIMED();
  return probe(kUniDic);
}

bool isUniDicEmptyOn(SQLite::Database& db) {
  VELRA_TIMED();
  // The file itself: a corpus opened read-only is named by an SQLite URI.
  const char* file = sqlite3_db_filename(db.getHandle(), "main");
  // An in-memory database has no file name and so counts as empty.
  if (!file || fileMissing(file)) return true;
  try {
    return countsNoTable(db, kUniDic.statement);
  } catch (const SQLite::Exception& e) {
    return emptyOnError(kUniDic.label, e);
  }
}

bool isWordNetSynonymsEmpty() {
  VELRA_TIMED();
  return probe(kWordNetSynonyms);
}

void cancelUpdate() { updateCancelRequested.store(true, std::memory_order_relaxed); }

bool isUpdateCancelled() {
  return updateCancelRequested.load(std::memory_order_relaxed) ||
         updateCancelled.load(std::memory_order_relaxed);
}

// Lowers only the state. A request raised earlier stays up, and the next takeUpdateCancelRequest
// finds it.
void clearUpdateCancelled() { updateCancelled.store(false, std::memory_order_relaxed); }

// Returns true once per raised request. Afterwards isUpdateCancelled still answers true, now
// through the state.
bool takeUpdateCancelRequest() {
  if (!updateCancelRequested.load(std::memory_order_relaxed)) return false;
  updateCancelled.store(true, std::memory_order_relaxed);
  updateCancelRequested.store(false, std::memory_order_relaxed);
  return true;
}

}  // namespace DictManagement
