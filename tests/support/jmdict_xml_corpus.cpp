/*
 * Fills the six JMdict tables of a corpus, either straight from the XML or by way of a parsed copy
 * kept in a cache database. loadJmdictXml chooses the way by file size. Loader streams the XML,
 * gathers one entry at a time and inserts it when a wanted word is among its forms; with numbering
 * on, the same class fills the cache, from which rows are copied by entry number. The tables have
 * to exist before a Loader is made, because its constructor prepares the insert statements.
 */
#include "support/jmdict_xml_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlreader.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corpus/corpus_tables.h"
#include "support/parsed_cache.h"

namespace velra_test {
namespace {

struct Sense {
  // Several field or dial values are joined by newlines into one SenseElement column, while each
  // item of the vectors becomes a row of its own.
  std::string field, dial;
  std::vector<std::string> pos, glosses, miscs;
};

// One entry as read, written only when it passes the word filter.
struct Entry {
  // Stays empty for an entry without ent_seq, which is then written with an empty id.
  std::string id;
  std::vector<std::pair<std::string, std::string>> kanji, readings;  // form, priorities
  std::vector<Sense> senses;
};

// The tables the loader fills, the columns it writes and what it writes
// into them (every gloss of the file is English), in the order the rows of
// each come from the file.
struct TableColumns {
  // Columns and values must match in order and number, since Loader binds its parameters by
  // position.
  const char* table;
  const char* columns;
  const char* values;
};
constexpr TableColumns kKanji{"KanjiElement", "entry_id, keb, ke_pri", "?, ?, ?"};
constexpr TableColumns kReading{"ReadElement", "entry_id, reb, re_pri", "?, ?, ?"};
constexpr TableColumns kSense{"SenseElement", "entry_id, field, dial, sense_no", "?, ?, ?, ?"};
constexpr TableColumns kPos{"POS", "entry_id, pos", "?, ?"};
// The language is a literal, so GLOSS takes the same three parameters as MISC and pair() can fill
// both.
constexpr TableColumns kGloss{"GLOSS", "entry_id, gloss, g_lang, sense_no", "?, ?, 'eng', ?"};
constexpr TableColumns kMisc{"MISC", "entry_id, misc, sense_no", "?, ?, ?"};
constexpr TableColumns kTables[] = {kKanji, kReading, kSense, kPos, kGloss, kMisc};

// Works as a small state machine: element_ names the element whose text comes next, form_ and
// priority_ gather the current k_ele or r_ele, and entry_ gathers the whole entry until its end
// tag. The word set is held by reference and must outlive the loader.
class Loader {
 public:
  // `numbered` also writes each row's entry number (its place in the file),
  // which is how the parsed cache below keeps entries apart.
  Loader(SQLite::Database& db, const std::set<std::string>& words, bool numbered = false)
      : words_(words),
        numbered_(numbered),
        kanji_(db, insert(kKanji)),
        reading_(db, insert(kReading)),
        sense_(db, insert(kSense)),
        pos_(db, insert(kPos)),
        gloss_(db, insert(kGloss)),
        misc_(db, insert(kMisc)) {}

  // Returns the number of entries written, which is less than the number read when the word filter
  // drops some.
  int load(const std::string& path) {
    // XML_PARSE_NOENT puts an entity's declared text in place of its reference, so the tables hold
    // the long descriptions and not the short entity names. XML_PARSE_HUGE lifts the parser's
    // built-in size limits.
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE),
        xmlFreeTextReader);
    if (!reader) throw std::runtime_error("cannot open " + path);
    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) step(reader.get());
    // A parse error shows as a negative status, and the entries before it have already been
    // inserted by then.
    if (status < 0) throw std::runtime_error("cannot parse " + path);
    return written_;
  }

 private:
  std::string insert(const TableColumns& t) const {
    // entry_no goes last so that run() can find its parameter by the count alone.
    return std::string("INSERT INTO ") + t.table + " (" + t.columns + (numbered_ ? ", entry_no" : "") +
           ") VALUES (" + t.values + (numbered_ ? ", ?" : "") + ")";
  }

  static std::string name(xmlTextReaderPtr r) {
    return reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
  }
  // Two priorities news1 and ichi1 become one string with a newline between them.
  static void join(std::string& to, const std::string& text) {
    if (!to.empty()) to += '\n';
    to += text;
  }

  void step(xmlTextReaderPtr r) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      element_ = name(r);
      if (element_ == "sense") entry_.senses.emplace_back();
    } else if (type == XML_READER_TYPE_TEXT) {
      text(reinterpret_cast<const char*>(xmlTextReaderConstValue(r)));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      close(name(r));
      // Cleared so that loose text after an end tag is not taken for the closed element's content.
      element_.clear();
    }
  }

  void text(const std::string& value) {
    // Null until the entry's first sense opens; the id, forms and priorities come before that and
    // so are tested ahead of the null check.
    Sense* sense = entry_.senses.empty() ? nullptr : &entry_.senses.back();
    if (element_ == "ent_seq") entry_.id = value;
    else if (element_ == "keb" || element_ == "reb") form_ = value;
    else if (element_ == "ke_pri" || element_ == "re_pri") join(priority_, value);
    else if (!sense) return;
    else if (element_ == "pos") sense->pos.push_back(value);
    else if (element_ == "gloss") sense->glosses.push_back(value);
    else if (element_ == "misc") sense->miscs.push_back(value);
    else if (element_ == "field") join(sense->field, value);
    else if (element_ == "dial") join(sense->dial, value);
  }

  void close(const std::string& element) {
    if (element == "k_ele" || element == "r_ele") {
      (element == "k_ele" ? entry_.kanji : entry_.readings).emplace_back(form_, priority_);
      // Both kinds of form share these two fields, so without the reset a reading with no priority
      // would inherit that of the form before it.
      form_.clear();
      priority_.clear();
    } else if (element == "entry") {
      // Counted before the filter, so the number is the entry's place in the file, from 1, even
      // when earlier entries were dropped.
      ++entryNo_;
      if (wanted()) write();
      entry_ = Entry{};
    }
  }

  // An empty set lets every entry through. Otherwise one matching written form or reading keeps
  // the entry with all its forms and senses.
  bool wanted() const {
    if (words_.empty()) return true;
    for (const auto* forms : {&entry_.kanji, &entry_.readings})
      for (const auto& form : *forms)
        if (words_.count(form.first)) return true;
    return false;
  }

  void write() {
    for (const auto& [form, priority] : entry_.kanji) element(kanji_, form, priority);
    for (const auto& [form, priority] : entry_.readings) element(reading_, form, priority);
    // Sense numbers start at 1 in each entry and tie its GLOSS and MISC rows to their SenseElement
    // row.
    int senseNo = 0;
    for (const Sense& sense : entry_.senses) {
      ++senseNo;
      sense_.bind(1, entry_.id);
      sense_.bind(2, sense.field);
      sense_.bind(3, sense.dial);
      sense_.bind(4, senseNo);
      run(sense_);
      for (const auto& pos : sense.pos) pair(pos_, pos, 0);
      for (const auto& gloss : sense.glosses) pair(gloss_, gloss, senseNo);
      for (const auto& misc : sense.miscs) pair(misc_, misc, senseNo);
    }
    ++written_;
  }

  void element(SQLite::Statement& insert, const std::string& form, const std::string& priority) {
    insert.bind(1, entry_.id);
    insert.bind(2, form);
    // The bind without a value stores NULL. It cannot be left out, because reset() keeps old
    // bindings and the previous row's priority would be written again.
    if (priority.empty()) insert.bind(3); else insert.bind(3, priority);
    run(insert);
  }

  // POS rows carry no sense number; GLOSS and MISC rows do.
  void pair(SQLite::Statement& insert, const std::string& value, int senseNo) {
    insert.bind(1, entry_.id);
    insert.bind(2, value);
    // The statement is recognized by its address. For POS, parameter 3 is either absent or the
    // entry number that run() binds.
    if (&insert != &pos_) insert.bind(3, senseNo);
    run(insert);
  }

  void run(SQLite::Statement& insert) {
    // The entry number is the last parameter, so the count is its index: 3 for POS, 4 for GLOSS, 5
    // for SenseElement.
    if (numbered_) insert.bind(insert.getBindParameterCount(), entryNo_);
    insert.exec();
    insert.reset();
  }

  const std::set<std::string>& words_;
  const bool numbered_;
  SQLite::Statement kanji_, reading_, sense_, pos_, gloss_, misc_;
  std::string element_, form_, priority_;
  Entry entry_;
  int written_ = 0;
  int entryNo_ = 0;
};

void createJmdictTables(SQLite::Database& db) {
  for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                  Table::GLOSS, Table::MISC})
    db.exec(createTableSql(t, true));
}

// --- the parsed cache ---------------------------------------------------------
// Parsing the whole real file takes seconds, and many tests want a few of its
// entries: the first to ask parses it once into a numbered copy of the tables
// beside the build, and every later one copies rows out of that.

void buildCache(SQLite::Database& db, const std::string& xmlPath) {
  SQLite::Transaction transaction(db);
  createJmdictTables(db);
  // The column has to be there before the numbered Loader below prepares inserts that name it.
  for (const TableColumns& t : kTables)
    db.exec(std::string("ALTER TABLE ") + t.table + " ADD COLUMN entry_no INTEGER");
  // Empty, so every entry is kept. It is a named variable because Loader keeps a reference to it.
  const std::set<std::string> all;
  Loader loader(db, all, true);
  const int entries = loader.load(xmlPath);
  for (const TableColumns& t : kTables)
    db.exec(std::string("CREATE INDEX ") + t.table + "_entry_no ON " + t.table + " (entry_no)");
  db.exec("CREATE INDEX KanjiElement_keb ON KanjiElement (keb)");
  db.exec("CREATE INDEX ReadElement_reb ON ReadElement (reb)");
  // Keeps the entry total, so that later loads can report it without counting distinct entry
  // numbers.
  db.exec("CREATE TABLE CacheInfo (entries INTEGER)");
  db.exec("INSERT INTO CacheInfo VALUES (" + std::to_string(entries) + ")");
  transaction.commit();
}

std::filesystem::path parsedJmdict(const std::string& xmlPath) {
  return parsedCache("jmdict", xmlPath, "",
                     [&](SQLite::Database& db) { buildCache(db, xmlPath); });
}

int copyFromCache(SQLite::Database& db, const std::set<std::string>& words,
                  const std::filesystem::path& cachePath) {
  if (words.empty()) {
    for (const TableColumns& t : kTables) copyWholeTable(cachePath, db, t.table, t.columns);
    SQLite::Database cache = openParsedCache(cachePath);
    return cache.execAndGet("SELECT entries FROM CacheInfo").getInt();
  }
  SQLite::Database cache = openParsedCache(cachePath);
  // The set copies an entry once even if several words or forms lead to it, and its ascending
  // order keeps the rows in file order.
  std::set<sqlite3_int64> entries;
  SQLite::Statement kanji(cache, "SELECT entry_no FROM KanjiElement WHERE keb = ?");
  SQLite::Statement reading(cache, "SELECT entry_no FROM ReadElement WHERE reb = ?");
  for (const std::string& word : words)
    for (SQLite::Statement* byForm : {&kanji, &reading}) {
      // A statement that has run to its end must be reset before it can take the next word.
      byForm->reset();
      byForm->bind(1, word);
      while (byForm->executeStep()) entries.insert(byForm->getColumn(0).getInt64());
    }
  for (const TableColumns& t : kTables) {
    // The copied columns are those of the table description, so entry_no stays behind in the
    // cache.
    RowCopier copier(cache, db, t.table, t.columns, " WHERE entry_no = ?");
    for (sqlite3_int64 entry : entries) copier.copy(entry);
  }
  return static_cast<int>(entries.size());
}

}  // namespace

// Takes entries 1, 1 + nth, 1 + 2·nth and so on; nth must be at least 1, as it is a divisor.
int loadJmdictXmlSample(const std::string& xmlPath, const std::string& corpusPath, int nth) {
  SQLite::Database db(corpusPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  SQLite::Transaction transaction(db);
  createJmdictTables(db);
  SQLite::Database cache = openParsedCache(parsedJmdict(xmlPath));
  for (const TableColumns& t : kTables)
    RowCopier(cache, db, t.table, t.columns, " WHERE (entry_no - 1) % ? = 0").copy(nth);
  // Rounds up to match the rows taken: of 10 entries with nth = 3, entries 1, 4, 7 and 10 are
  // copied, and (10 + 2) / 3 gives 4.
  const int entries = (cache.execAndGet("SELECT entries FROM CacheInfo").getInt() + nth - 1) / nth;
  transaction.commit();
  return entries;
}

int loadJmdictXmlThroughCache(SQLite::Database& db, const std::set<std::string>& words,
                              const std::string& xmlPath) {
  createJmdictTables(db);
  return copyFromCache(db, words, parsedJmdict(xmlPath));
}

int parseJmdictXml(SQLite::Database& db, const std::set<std::string>& words,
                   const std::string& xmlPath) {
  createJmdictTables(db);
  Loader loader(db, words);
  return loader.load(xmlPath);
}

int loadJmdictXml(SQLite::Database& db, const std::set<std::string>& words,
                  const std::string& xmlPath) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(xmlPath, error);
  // A file whose size cannot be read counts as not cached, so a missing one goes to the direct
  // parse, which throws that it cannot be opened.
  const bool cached = !error && size >= kCachedFromBytes;
  if (cached && words.empty()) return loadJmdictXmlThroughCache(db, words, xmlPath);
  // Out of a transaction every row would be a commit of its own.
  std::optional<SQLite::Transaction> transaction;
  // Autocommit is on only while no transaction is open. SQLite does not nest BEGIN, so a
  // transaction the caller already holds is used as it is.
  if (sqlite3_get_autocommit(db.getHandle())) transaction.emplace(db);
  const int entries =
      cached ? loadJmdictXmlThroughCache(db, words, xmlPath) : parseJmdictXml(db, words, xmlPath);
  if (transaction) transaction->commit();
  return entries;
}

int loadJmdictXml(const std::string& xmlPath, const std::string& corpusPath,
                  const std::set<std::string>& words) {
  SQLite::Database db(corpusPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // With the journal off SQLite cannot roll back, so after a load that fails partway the corpus
  // file has to be made anew.
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  // Opened here, so the overload called next finds autocommit off and begins no transaction of its
  // own.
  SQLite::Transaction transaction(db);
  const int entries = loadJmdictXml(db, words, xmlPath);
  transaction.commit();
  return entries;
}

}  // namespace velra_test
