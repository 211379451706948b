/*
 * Keeps each user's saved words, kanji and sentences as rows of ids in one SQLite file, and writes
 * and reads them as text backups. The public members are thin, timed wrappers that pass a List
 * value to shared routines, and these take their SQL and message words from one constant table. A
 * routine first calls connected(), which may open the file again after a lock, then runs a cached
 * statement and leaves the outcome in lastError_. Opening also creates missing tables and rebuilds
 * those of the older layout. The free functions at the end build one object per call and keep its
 * error text per thread, because the object is gone when the caller asks for it.
 */
#include "corpus/user_notes.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <array>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "corpus/database_error_log.h"
#include "corpus/statement_cache.h"
#include "corpus/user_database.h"
#include "files/replace_file.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace Notes {
namespace {

// Writes are synced at checkpoints of the write-ahead log ("NORMAL"): the
// learner's only copy survives a power loss.
constexpr const char* kPragmas =
    "PRAGMA main.page_size = 4096;PRAGMA main.cache_size=10000;PRAGMA main.synchronous=NORMAL;"
    "PRAGMA foreign_keys = ON;PRAGMA main.journal_mode=WAL;PRAGMA wal_autocheckpoint=1000;"
    "PRAGMA main.temp_store=MEMORY;";

// Each user has a list of their own: the pair (id, user) is unique.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS WordList (ID INTEGER PRIMARY KEY AUTOINCREMENT, jmid TEXT, USERID INTEGER, "
    "UNIQUE(jmid, USERID));"
    "CREATE TABLE IF NOT EXISTS KanjiList (ID INTEGER PRIMARY KEY AUTOINCREMENT, kanjiid TEXT, USERID INTEGER, "
    "UNIQUE(kanjiid, USERID));"
    "CREATE TABLE IF NOT EXISTS ExampleList (ID INTEGER PRIMARY KEY AUTOINCREMENT, tatoebaid TEXT, USERID INTEGER, "
    "UNIQUE(tatoebaid, USERID));";

// What the three lists differ in.
struct ListTexts {
  const char* table;
  // hasOldLayout compares this text with the column name SQLite reports, and rebuild creates the
  // column from it.
  const char* idColumn;
  const char* noun;         // in messages: "word"
  const char* capitalNoun;  // in the export message: "Word"
  const char* importName;   // the import member, for its log line
  // A plain INSERT: a pair that is already listed breaks the UNIQUE rule and comes back as an
  // error.
  const char* add;
  // For imports: a pair that is already listed is skipped without an error, so a backup can be
  // read into a list that holds part of it.
  const char* addOrIgnore;
  const char* remove;
  // Gives 0 or 1 in the current layout, where the pair is unique.
  const char* count;
  const char* list;
  const char* clear;
};

// The order must follow the values of UserNotes::List, since textsOf uses the value as an index.
// Table and column names are repeated inside the statements, so a renamed column has to change in
// each of them and in kSchema.
constexpr std::array<ListTexts, 3> kLists{{
    {"WordList", "jmid", "word", "Word", "importWordList",
     "INSERT INTO WordList(jmid, USERID) VALUES(?, ?);",
     "INSERT OR IGNORE INTO WordList(jmid, USERID) VALUES(?, ?);",
     "DELETE FROM WordList WHERE jmid=? AND USERID=?;",
     "SELECT COUNT (jmid) FROM WordList WHERE jmid=? AND USERID=?;",
     "SELECT jmid FROM WordList WHERE USERID=?;",
     "DELETE FROM WordList WHERE USERID=?;"},
    {"KanjiList", "kanjiid", "kanji", "Kanji", "importKanjiList",
     "INSERT INTO KanjiList(kanjiid, USERID) VALUES(?, ?);",
     "INSERT OR IGNORE INTO KanjiList(kanjiid, USERID) VALUES(?, ?);",
     "DELETE FROM KanjiList WHERE kanjiid=? AND USERID=?;",
     "SELECT COUNT (kanjiid) FROM KanjiList WHERE kanjiid=? AND USERID=?;",
     "SELECT kanjiid FROM KanjiList WHERE USERID=?;",
     "DELETE FROM KanjiList WHERE USERID=?;"},
    {"ExampleList", "tatoebaid", "sentence", "Sentence", "importSentenceList",
     "INSERT INTO ExampleList(tatoebaid, USERID) VALUES(?, ?);",
     "INSERT OR IGNORE INTO ExampleList(tatoebaid, USERID) VALUES(?, ?);",
     "DELETE FROM ExampleList WHERE tatoebaid=? AND USERID=?;",
     "SELECT COUNT (tatoebaid) FROM ExampleList WHERE tatoebaid=? AND USERID=?;",
     "SELECT tatoebaid FROM ExampleList WHERE USERID=?;",
     "DELETE FROM ExampleList WHERE USERID=?;"},
}};

// The list's value must lie in 0 to 2; it is not checked here.
const ListTexts& textsOf(UserNotes::List list) { return kLists[static_cast<std::size_t>(list)]; }

// Files written before each user had a list of their own carry a unique
// index on the id alone.
bool hasOldLayout(SQLite::Database& db, const ListTexts& list) {
  SQLite::Statement indexes(db, std::string("PRAGMA index_list(") + list.table + ")");
  std::vector<std::string> unique;
  while (indexes.executeStep())
    if (indexes.getColumn(2).getInt() == 1) unique.push_back(indexes.getColumn(1).getString());
  for (const std::string& name : unique) {
    // Column 2 of index_info is the name of an indexed column, one row for each column in the
    // index.
    SQLite::Statement columns(db, "PRAGMA index_info(\"" + name + "\")");
    std::vector<std::string> names;
    while (columns.executeStep()) names.push_back(columns.getColumn(2).getString());
    // The index must cover the id column and nothing else: {"jmid"} marks the old layout, while
    // the current UNIQUE(jmid, USERID) gives {"jmid", "USERID"} and does not match.
    if (names == std::vector<std::string>{list.idColumn}) return true;
  }
  return false;
}

// Copies an old-layout table into the new layout, keeping every row, its ID
// and the AUTOINCREMENT counter.
void rebuild(SQLite::Database& db, const ListTexts& list) {
  const std::string table = list.table;
  const std::string column = list.idColumn;
  const std::string fresh = table + "_rebuilt";
  // Stays -1 when sqlite_sequence has no row for the table, and the last step is then skipped.
  std::int64_t sequence = -1;
  {
    // The counter is read before the DROP below, which deletes the table's row in sqlite_sequence.
    // The inner block ends this statement in time: an unfinished SELECT would make DROP TABLE fail
    // as locked.
    SQLite::Statement seq(db, "SELECT seq FROM sqlite_sequence WHERE name=?");
    seq.bind(1, table);
    if (seq.executeStep()) sequence = seq.getColumn(0).getInt64();
  }
  db.exec("CREATE TABLE " + fresh + " (ID INTEGER PRIMARY KEY AUTOINCREMENT, " + column +
          " TEXT, USERID INTEGER, UNIQUE(" + column + ", USERID));");
  // The IDs are copied explicitly; left out, the rows would be numbered afresh from 1.
  db.exec("INSERT INTO " + fresh + " (ID, " + column + ", USERID) SELECT ID, " + column +
          ", USERID FROM " + table + ";");
  db.exec("DROP TABLE " + table + ";");
  // The rename also carries the new table's row in sqlite_sequence over to the final name, which
  // is why the update below looks for that name.
  db.exec("ALTER TABLE " + fresh + " RENAME TO " + table + ";");
  if (sequence >= 0) {
    // The copy sets the counter only to the highest ID still present. If IDs up to 9 were given
    // out and 8 and 9 deleted, the copy leaves 7; MAX(7, 9) restores 9, so the next row gets 10
    // and no old ID is used twice.
    SQLite::Statement keep(db, "UPDATE sqlite_sequence SET seq=MAX(seq, ?) WHERE name=?");
    keep.bind(1, sequence);
    keep.bind(2, table);
    keep.exec();
  }
}

// Needs all three tables to exist, so it runs after kSchema. The layouts are examined before a
// transaction starts, and a file already in the current layout is not written to here.
void migrateOldLayouts(SQLite::Database& db) {
  std::vector<const ListTexts*> old;
  for (const ListTexts& list : kLists)
    if (hasOldLayout(db, list)) old.push_back(&list);
  if (old.empty()) return;
  // One transaction covers all the rebuilds. An exception before commit() rolls back every table,
  // so no half-copied or dropped table remains and the next open can start over.
  SQLite::Transaction transaction(db);
  for (const ListTexts* list : old) rebuild(db, *list);
  transaction.commit();
}

// The leading decimal number of an import line: white space skipped, an
// optional sign, base-10 digits, the rest ignored.
enum class LineNumber { ok, missing, outOfRange };

// Sets out only when the answer is ok. "42,7" gives 42, " -5," gives -5, "abc" and an empty line
// are missing, and "2147483648" is outOfRange.
LineNumber leadingNumber(std::string_view line, std::int32_t& out) {
  std::size_t at = line.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string_view::npos) return LineNumber::missing;
  bool negative = false;
  // Steps past the sign whichever it is. A sign with no digit after it leaves digits at 0 and
  // counts as missing.
  if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
    value = value * 10 + (line[at] - '0');
    // Stops at the first digit that goes too far, so a long run of digits cannot overflow the
    // 64-bit value. The bound is 2147483648, one above the maximum, because the sign is applied
    // only later and -2147483648 is a valid number.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return LineNumber::outOfRange;
  }
  if (digits == 0) return LineNumber::missing;
  if (negative) value = -value;
  // Turns away a positive 2147483648, which the loop lets through.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return LineNumber::outOfRange;
  out = static_cast<std::int32_t>(value);
  return LineNumber::ok;
}

}  // namespace

// Several connections share the file (the Lua table's object, one per free
// function call, the lookup log): a writer waits for another's lock, the
// start-up included.
UserNotes::UserNotes() : statements_(std::make_unique<StatementCache>()) {
  VELRA_TIMED_AS("UserNotes");
  // An SQLite error does not leave the constructor: the object then exists without a database, and
  // its members report the reason through connected().
  open();
}

// Defined here, where StatementCache is a complete type, as unique_ptr needs to delete it.
UserNotes::~UserNotes() = default;

// Called by the constructor and again by connected() after a lock. The callback may run several
// times in one call, since openUserDatabase repeats it while another connection holds a lock, so
// each step in it must be repeatable.
void UserNotes::open() {
  const detail::UserDatabase opened = detail::openUserDatabase(Settings::getUserDatabasePath(), [](SQLite::Database& db) {
    db.exec(kPragmas);
    db.exec(kSchema);
    migrateOldLayouts(db);
  });
  db_ = opened.db;
  openError_ = opened.error;
  // Only another connection's lock is a passing cause; a damaged file or a
  // path that is no file stays as it is.
  reopen_ = !db_ && !opened.damaged && opened.lockedOut;
  // A failure is put into lastError_ at once, so a caller can learn of it before using any list.
  if (!db_) {
    lastError_ = openError_;
    VLOG_INFO("Corpus startup exception: {}\r\n", openError_);
  }
}

// The gate in front of each use of db_. It opens the file again only when the earlier try met a
// lock, and that new try may wait out the busy time once more. A true answer leaves lastError_
// alone; the operation that follows sets it.
bool UserNotes::connected(const char* member) {
  if (!db_ && reopen_) open();
  if (db_) return true;
  // Set again on each refusal, since lastError_ may meanwhile hold another text, such as an import
  // file that could not be opened.
  lastError_ = openError_;
  VLOG_INFO("{}: the user database is not open\r\n", member);
  return false;
}

// Returns false in every case, so a bool member can record its error and answer in one statement.
bool UserNotes::failed(std::string error) {
  lastError_ = std::move(error);
  VLOG_INFO("{}\r\n", lastError_);
  return false;
}

// Clears the text of an earlier failure, so that lastError_ describes the latest operation.
bool UserNotes::succeeded() {
  lastError_.clear();
  return true;
}

// Shared by add and remove, whose statements take the id first and the user second. SQLite errors
// pass through to them, where they get their message.
void UserNotes::runWithId(const char* sql, std::uint32_t id, std::int64_t userId) {
  SQLite::Statement& statement = statements_->acquire(*db_, sql);
  ResetAfterUse reset(statement);
  // The id is bound as a number to a TEXT column. SQLite converts it both when storing and when
  // comparing, so 42 is kept and found as '42'.
  statement.bind(1, id);
  statement.bind(2, userId);
  statement.exec();
}

// An id the user already has is a failure here: the UNIQUE rule throws, the list stays as it was
// and the answer is false.
bool UserNotes::add(List list, std::uint32_t id, std::int64_t userId) {
  const ListTexts& texts = textsOf(list);
  if (!connected("add")) return false;
  try {
    runWithId(texts.add, id, userId);
    return succeeded();
  } catch (const SQLite::Exception& e) {
    return failed(fmt::format("Failed to add {} {}: {}", texts.noun, id, e.what()));
  }
}

// Removing an id that is not in the list succeeds, since a DELETE that matches no row is no error.
bool UserNotes::remove(List list, std::uint32_t id, std::int64_t userId) {
  const ListTexts& texts = textsOf(list);
  if (!connected("remove")) return false;
  try {
    runWithId(texts.remove, id, userId);
    return succeeded();
  } catch (const SQLite::Exception& e) {
    return failed(fmt::format("Failed to remove the {} {}: {}", texts.noun, id, e.what()));
  }
}

// False means either "not in the list" or "could not be asked". The two differ in lastError_,
// which is empty after a real answer.
bool UserNotes::contains(List list, std::uint32_t id, std::int64_t userId) {
  const ListTexts& texts = textsOf(list);
  if (!connected("contains")) return false;
  try {
    SQLite::Statement& count = statements_->acquire(*db_, texts.count);
    ResetAfterUse reset(count);
    count.bind(1, id);
    count.bind(2, userId);
    const bool held = count.executeStep() && count.getColumn(0).getInt64() != 0;
    succeeded();
    return held;
  } catch (const SQLite::Exception& e) {
    return failed(fmt::format("Failed to check the {} {}: {}", texts.noun, id, e.what()));
  }
}

// An empty result may be an empty list or a failure; lastError_ tells which. The query has no
// ORDER BY, so callers must not rely on an order.
std::vector<std::uint32_t> UserNotes::ids(List list, std::int64_t userId) {
  const ListTexts& texts = textsOf(list);
  if (!connected("list")) return {};
  std::vector<std::uint32_t> found;
  try {
    SQLite::Statement& query = statements_->acquire(*db_, texts.list);
    ResetAfterUse reset(query);
    query.bind(1, userId);
    while (query.executeStep()) found.push_back(query.getColumn(0).getUInt());
    succeeded();
    return found;
  } catch (const SQLite::Exception& e) {
    // Rows read before the error are dropped: a caller gets the whole list or nothing.
    failed(fmt::format("Failed to get {} list: {}", texts.noun, e.what()));
    return {};
  }
}

// Deletes the rows of this user only. With no return value, lastError_ is the one sign of a
// failure.
void UserNotes::clear(List list, std::int64_t userId) {
  const ListTexts& texts = textsOf(list);
  if (!connected("clear")) return;
  try {
    SQLite::Statement& erase = statements_->acquire(*db_, texts.clear);
    ResetAfterUse reset(erase);
    erase.bind(1, userId);
    erase.exec();
    succeeded();
  } catch (const SQLite::Exception& e) {
    failed(fmt::format("Failed to remove the {} notes: {}", texts.noun, e.what()));
  }
}

// The whole file is made first, then replaces the old one: a failed write
// (a full disk) keeps the previous backup.
bool UserNotes::exportList(List list, std::int64_t userId, const std::string& path) {
  const ListTexts& texts = textsOf(list);
  if (!connected("export")) return false;
  std::string content;
  try {
    SQLite::Statement& query = statements_->acquire(*db_, texts.list);
    ResetAfterUse reset(query);
    query.bind(1, userId);
    while (query.executeStep()) {
      // One id on a line with a comma after it, as in "42,". On import leadingNumber stops at the
      // comma, so the file reads back without special handling.
      content += std::to_string(query.getColumn(0).getInt());
      content += ",\n";
    }
  } catch (const SQLite::Exception& e) {
    return failed(fmt::format("Failed to export {} notes: {}", texts.capitalNoun, e.what()));
  }
  // Reached only after the query has run to its end, so a database error leaves the file at path
  // untouched.
  const Files::ReplaceResult written = Files::replaceFile(path, content);
  // A file that cannot be opened gets a message naming the path; a failure at a later stage
  // carries the reason from replaceFile instead.
  if (written.stage == Files::ReplaceResult::Stage::open) return failed(fmt::format("Failed to open file {}", path));
  if (!written) return failed(fmt::format("Failed to export {} notes: {}", texts.capitalNoun, written.error));
  return succeeded();
}

// One transaction: a database error keeps the list as it was; a line without
// a usable number ends the import after keeping the lines before it.
bool UserNotes::importList(List list, std::int64_t userId, const std::string& path) {
  const ListTexts& texts = textsOf(list);
  // Opened before the database is asked for, so a wrong path is reported even when the database is
  // unavailable.
  std::ifstream in(path);
  if (!in.is_open()) {
    VLOG_DEBUG("Failed to open file {}\r\n", path);
    lastError_ = fmt::format("Failed to open file {}", path);
    return false;
  }
  if (!connected(texts.importName)) return false;
  try {
    // Leaving the function without commit() rolls back in this object's destructor. The
    // statement's guard is declared later and so is destroyed first, before the rollback.
    SQLite::Transaction transaction(*db_);
    SQLite::Statement& insert = statements_->acquire(*db_, texts.addOrIgnore);
    ResetAfterUse reset(insert);
    std::string line;
    // Lines count from 1, for the error message.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
      std::int32_t id = 0;
      const LineNumber read = leadingNumber(line, id);
      if (read != LineNumber::ok) {
        transaction.commit();
        // Built only to carry the text to the log; it is not thrown.
        const std::invalid_argument error(
            (read == LineNumber::missing ? "no number in line " : "number out of range in line ") +
            std::to_string(number));
        Razudud::logDatabaseError("Notes import", error, texts.importName);
        lastError_ = error.what();
        return false;
      }
      // SQLite refuses new values on a statement that has been stepped and not reset, so the reset
      // must come before the binds on each line.
      insert.reset();
      insert.bind(1, id);
      insert.bind(2, userId);
      insert.exec();
    }
    // A read error (the path is a folder, an I/O error) is no end of file.
    if (in.bad()) {
      // Returns without a commit, so unlike a bad line, a read error takes back the lines already
      // inserted.
      Razudud::logDatabaseError("Notes import", std::runtime_error("cannot read " + path), texts.importName);
      lastError_ = "cannot read " + path;
      return false;
    }
    transaction.commit();
    return succeeded();
  } catch (const SQLite::Exception& e) {
    // The transaction object is already destroyed here and its inserts rolled back. A commit that
    // throws, including the one for a bad line, also ends up here.
    Razudud::logDatabaseError("Notes import", e, texts.importName);
    lastError_ = e.what();
    return false;
  }
}

// --- the members, each on its own timing site ---

#define VELRA_LIST_MEMBERS(Noun, list)                                                            \
  bool UserNotes::add##Noun(std::uint32_t id, std::int64_t userId) {                              \
    VELRA_TIMED_AS("add" #Noun);                                                                  \
    return add(list, id, userId);                                                                 \
  }                                                                                               \
  bool UserNotes::rm##Noun(std::uint32_t id, std::int64_t userId) {                               \
    VELRA_TIMED_AS("rm" #Noun);                                                                   \
    return remove(list, id, userId);                                                              \
  }                                                                                               \
  bool UserNotes::is##Noun##Added(std::uint32_t id, std::int64_t userId) {                        \
    VELRA_TIMED_AS("is" #Noun "Added");                                                           \
    return contains(list, id, userId);                                                            \
  }                                                                                               \
  std::vector<std::uint32_t> UserNotes::getUser##Noun##NotesList(std::int64_t userId) {           \
    VELRA_TIMED_AS("getUser" #Noun "NotesList");                                                  \
    return ids(list, userId);                                                                     \
  }                                                                                               \
  bool UserNotes::export##Noun##List(std::int64_t userId, const std::string& path) {              \
    VELRA_TIMED_AS("export" #Noun "List");                                                        \
    return exportList(list, userId, path);                                                        \
  }                                                                                               \
  bool UserNotes::import##Noun##List(std::int64_t userId, const std::string& path) {              \
    VELRA_TIMED_AS("import" #Noun "List");                                                        \
    return importList(list, userId, path);                                                        \
  }

// Word with List::word defines addWord, rmWord, isWordAdded, getUserWordNotesList, exportWordList
// and importWordList. Each name is pasted together from the noun, so a text search for the full
// name does not find the definition.
VELRA_LIST_MEMBERS(Word, List::word)
VELRA_LIST_MEMBERS(Kanji, List::kanji)
VELRA_LIST_MEMBERS(Sentence, List::sentence)
#undef VELRA_LIST_MEMBERS

void UserNotes::wordNotesListClear(std::int64_t userId) {
  // The three clearing members are written out because their names begin with the noun in lower
  // case, which the macro's capitalised noun cannot produce.
  VELRA_TIMED_AS("wordNotesListClear");
  clear(List::word, userId);
}
void UserNotes::kanjiNotesListClear(std::int64_t userId) {
  VELRA_TIMED_AS("kanjiNotesListClear");
  clear(List::kanji, userId);
}
void UserNotes::sentenceNotesListClear(std::int64_t userId) {
  VELRA_TIMED_AS("sentenceNotesListClear");
  clear(List::sentence, userId);
}

// Asks about the file without building a UserNotes, so no table is created and no layout rebuilt.
// An empty answer can also mean that a lock kept the check from running.
std::string userDatabaseDamage() { return detail::userDatabaseDamage(Settings::getUserDatabasePath()); }

// --- one object per call ---

namespace {

// One text per thread, so calls on other threads do not overwrite the reason a caller is about to
// read. It is empty until the thread's first call fails.
thread_local std::string t_lastError;

// Keeps the call's reason for notesLastError once the call has answered.
class KeepLastError {
 public:
  // Holds a reference, so the UserNotes must outlive this object; the macro below declares it
  // after the notes for that reason.
  explicit KeepLastError(const UserNotes& notes) : notes_(notes) {}
  // Runs once the return value has been made, so it sees the error of the finished member call,
  // and it works for void results too. A success stores an empty text.
  ~KeepLastError() { t_lastError = notes_.lastError(); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  const UserNotes& notes_;
};

}  // namespace

// The reference is to the thread's own string, which the next notes call on that thread replaces;
// copy it to keep it longer.
const std::string& notesLastError() { return t_lastError; }

// Params and Args are passed with their parentheses, which keeps their commas inside one macro
// argument. Each call opens the database anew, with its check and start-up, so for many operations
// in a row one UserNotes object costs less.
#define VELRA_NOTES_FUNCTION(Result, name, member, Params, Args) \
  Result name Params {                                           \
    VELRA_TIMED_AS(#name);                                       \
    const auto notes = std::make_shared<UserNotes>();            \
    const KeepLastError keep(*notes);                            \
    return notes->member Args;                                   \
  }
#define VELRA_NOTES_ID_FUNCTION(name, member) \
  VELRA_NOTES_FUNCTION(bool, name, member, (std::uint32_t id, std::int64_t userId), (id, userId))
#define VELRA_NOTES_FILE_FUNCTION(name, member) \
  VELRA_NOTES_FUNCTION(bool, name, member, (std::int64_t userId, const std::string& path), (userId, path))

// notesAddWord(42, 1) builds a UserNotes, returns addWord(42, 1) and stores its error text. If the
// file cannot be opened, the member answers false and notesLastError() gives the reason.
VELRA_NOTES_ID_FUNCTION(notesAddWord, addWord)
VELRA_NOTES_ID_FUNCTION(notesRmWord, rmWord)
VELRA_NOTES_ID_FUNCTION(notesIsWordAdded, isWordAdded)
VELRA_NOTES_ID_FUNCTION(notesAddKanji, addKanji)
VELRA_NOTES_ID_FUNCTION(notesRmKanji, rmKanji)
VELRA_NOTES_ID_FUNCTION(notesIsKanjiAdded, isKanjiAdded)
VELRA_NOTES_ID_FUNCTION(notesAddSentence, addSentence)
VELRA_NOTES_ID_FUNCTION(notesRmSentence, rmSentence)
VELRA_NOTES_ID_FUNCTION(notesIsSentenceAdded, isSentenceAdded)
VELRA_NOTES_FUNCTION(std::vector<std::uint32_t>, notesGetUserWordNotesList, getUserWordNotesList,
                     (std::int64_t userId), (userId))
VELRA_NOTES_FUNCTION(std::vector<std::uint32_t>, notesGetUserKanjiNotesList, getUserKanjiNotesList,
                     (std::int64_t userId), (userId))
VELRA_NOTES_FUNCTION(std::vector<std::uint32_t>, notesGetUserSentenceNotesList, getUserSentenceNotesList,
                     (std::int64_t userId), (userId))
VELRA_NOTES_FUNCTION(void, notesWordNotesListClear, wordNotesListClear, (std::int64_t userId), (userId))
VELRA_NOTES_FUNCTION(void, notesKanjiNotesListClear, kanjiNotesListClear, (std::int64_t userId), (userId))
VELRA_NOTES_FUNCTION(void, notesSentenceNotesListClear, sentenceNotesListClear, (std::int64_t userId), (userId))
VELRA_NOTES_FILE_FUNCTION(notesExportWordList, exportWordList)
VELRA_NOTES_FILE_FUNCTION(notesExportKanjiList, exportKanjiList)
VELRA_NOTES_FILE_FUNCTION(notesExportSentenceList, exportSentenceList)
VELRA_NOTES_FILE_FUNCTION(notesImportWordList, importWordList)
VELRA_NOTES_FILE_FUNCTION(notesImportKanjiList, importKanjiList)
VELRA_NOTES_FILE_FUNCTION(notesImportSentenceList, importSentenceList)

#undef VELRA_NOTES_FILE_FUNCTION
#undef VELRA_NOTES_ID_FUNCTION
#undef VELRA_NOTES_FUNCTION

}  // namespace Notes
