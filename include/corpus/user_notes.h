// The learner's study lists (words, kanji, example sentences), each holding
// dictionary ids per user, in the user database "userdict.db3"; and the
// exported functions that open that file for a single call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velra_export.h"

namespace SQLite {
class Database;
}
class StatementCache;

namespace Notes {

// Every member catches its database errors, logs them and answers false, an
// empty list or nothing, with the reason in lastError(). A file that fails
// its check on opening is left as it is and every member fails. One object
// is used by one thread at a time.
class VELRA_API UserNotes {
 public:
  UserNotes();
  ~UserNotes();
  UserNotes(const UserNotes&) = delete;
  UserNotes& operator=(const UserNotes&) = delete;

  bool addWord(std::uint32_t id, std::int64_t userId);
  bool addKanji(std::uint32_t id, std::int64_t userId);
  bool addSentence(std::uint32_t id, std::int64_t userId);
  bool rmWord(std::uint32_t id, std::int64_t userId);
  bool rmKanji(std::uint32_t id, std::int64_t userId);
  bool rmSentence(std::uint32_t id, std::int64_t userId);
  bool isWordAdded(std::uint32_t id, std::int64_t userId);
  bool isKanjiAdded(std::uint32_t id, std::int64_t userId);
  bool isSentenceAdded(std::uint32_t id, std::int64_t userId);
  std::vector<std::uint32_t> getUserWordNotesList(std::int64_t userId);
  std::vector<std::uint32_t> getUserKanjiNotesList(std::int64_t userId);
  std::vector<std::uint32_t> getUserSentenceNotesList(std::int64_t userId);
  void wordNotesListClear(std::int64_t userId);
  void kanjiNotesListClear(std::int64_t userId);
  void sentenceNotesListClear(std::int64_t userId);
  // The list file: one line "id,\n" per entry, nothing else.
  bool exportWordList(std::int64_t userId, const std::string& path);
  bool exportKanjiList(std::int64_t userId, const std::string& path);
  bool exportSentenceList(std::int64_t userId, const std::string& path);
  // True when every line was imported; ids the user already holds count as imported.
  bool importWordList(std::int64_t userId, const std::string& path);
  bool importKanjiList(std::int64_t userId, const std::string& path);
  bool importSentenceList(std::int64_t userId, const std::string& path);

  // Why the last call failed; "" after a call that succeeded.
  const std::string& lastError() const { return lastError_; }

  enum class List { word, kanji, sentence };

 private:
  bool add(List list, std::uint32_t id, std::int64_t userId);
  bool remove(List list, std::uint32_t id, std::int64_t userId);
  bool contains(List list, std::uint32_t id, std::int64_t userId);
  std::vector<std::uint32_t> ids(List list, std::int64_t userId);
  void clear(List list, std::int64_t userId);
  bool exportList(List list, std::int64_t userId, const std::string& path);
  bool importList(List list, std::int64_t userId, const std::string& path);
  void open();
  bool connected(const char* member);
  bool failed(std::string error);
  bool succeeded();
  void runWithId(const char* sql, std::uint32_t id, std::int64_t userId);

  // The connection, shared with whoever holds it; the statements kept
  // prepared on it go first, before the connection closes.
  std::shared_ptr<SQLite::Database> db_;
  std::unique_ptr<StatementCache> statements_;
  std::string lastError_;
  std::string openError_;  // why the file is not open
  bool reopen_ = false;    // the open met another connection's lock: the next call tries again
};

// What is wrong with the user database file, checked read-only: "" when it
// is absent, empty or sound. For a host that tells the learner at start.
VELRA_API std::string userDatabaseDamage();

// Each makes a fresh UserNotes (a full open of the user database) for one call.
VELRA_API bool notesAddWord(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesRmWord(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesIsWordAdded(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesAddKanji(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesRmKanji(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesIsKanjiAdded(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesAddSentence(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesRmSentence(std::uint32_t id, std::int64_t userId);
VELRA_API bool notesIsSentenceAdded(std::uint32_t id, std::int64_t userId);
VELRA_API std::vector<std::uint32_t> notesGetUserWordNotesList(std::int64_t userId);
VELRA_API std::vector<std::uint32_t> notesGetUserKanjiNotesList(std::int64_t userId);
VELRA_API std::vector<std::uint32_t> notesGetUserSentenceNotesList(std::int64_t userId);
VELRA_API void notesWordNotesListClear(std::int64_t userId);
VELRA_API void notesKanjiNotesListClear(std::int64_t userId);
VELRA_API void notesSentenceNotesListClear(std::int64_t userId);
VELRA_API bool notesExportWordList(std::int64_t userId, const std::string& path);
VELRA_API bool notesExportKanjiList(std::int64_t userId, const std::string& path);
VELRA_API bool notesExportSentenceList(std::int64_t userId, const std::string& path);
VELRA_API bool notesImportWordList(std::int64_t userId, const std::string& path);
VELRA_API bool notesImportKanjiList(std::int64_t userId, const std::string& path);
VELRA_API bool notesImportSentenceList(std::int64_t userId, const std::string& path);
// Why the last of the functions above failed on this thread; "" after one
// that succeeded.
VELRA_API const std::string& notesLastError();

}  // namespace Notes
