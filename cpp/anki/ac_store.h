// AcStore: the local cache of one Anki client context, a SQLite file with the
// notes imported from Anki, the notes sent to Anki and a few facts.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>

#include "anki/store_file_lock.h"

namespace Anki {

// One row of study_items (without its time columns).
struct StudyItem {
  std::int64_t id = 0;
  std::int64_t anki_note_id = 0;
  std::string model_name;
  std::string deck_name;
  std::string surface;
  std::string reading;
  std::string meaning;
  std::string example_ja;
  std::string example_en;
  std::string parts_of_speech;
  std::string tags;
  std::string jlpt_level;
  std::string anki_card_ids;
  std::int64_t anki_mod = 0;
};

// One row of exported_notes (without created_at).
struct ExportedNote {
  std::int64_t id = 0;
  std::int64_t anki_note_id = 0;
  std::string deck_name;
  std::string model_name;
  std::string surface;
  std::string reading;
  std::string meaning;
  std::string tags;
  std::string status;
  std::string error_message;
};

// How long a statement waits for a lock another context or process holds.
inline constexpr int kBusyTimeoutMs = 5000;

// What a row left "pending" by an earlier run reads after the next opening.
inline constexpr char kInterruptedNoteError[] = "interrupted before AnkiConnect answered";

// Every operation holds one mutex from preparing its statement to reading its
// last row, so the host's threads and the worker may share the connection.
// SQLite failures propagate as SQLite::Exception.
class AcStore {
 public:
  // Opens (creating when missing), builds and migrates the schema, and,
  // when no other store has the file open, marks rows that an interrupted
  // run left pending as failed. A statement waits up to kBusyTimeoutMs for
  // another connection's lock.
  explicit AcStore(std::string const& path);
  AcStore(AcStore const&) = delete;
  AcStore& operator=(AcStore const&) = delete;

  void createSchema();
  int schemaVersion();
  void migrateSchema();

  std::string getMeta(std::string const& key);
  void setMeta(std::string const& key, std::string const& value);

  void upsertStudyItem(StudyItem const& item);
  std::optional<StudyItem> getStudyItem(std::int64_t id);
  // Empty deck or tag: no filter; limit 0 or below: no limit.
  std::vector<StudyItem> listStudyItems(std::string const& deck, std::string const& tag, int limit);
  int countStudyItems(std::string const& deck);
  std::vector<std::string> cachedDeckNames();

  std::int64_t insertExportedNote(ExportedNote const& note);
  void updateExportedNote(std::int64_t id, std::string const& status, std::int64_t ankiNoteId,
                          std::string const& errorMessage);
  bool hasExportedNote(std::string const& surface, std::string const& deck);
  bool hasNoteFor(std::string const& surface);

 private:
  void failInterruptedNotes();
  std::size_t expectedRows(std::string const& deck, std::string const& tag, int limit);  // under the mutex
  std::int64_t countRows(std::string const& deck);  // empty deck: all rows; under the mutex

  SQLite::Database db_;
  std::mutex mutex_;
  StoreFileLock fileLock_;
};

}  // namespace Anki
