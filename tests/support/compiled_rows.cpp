/*
 * Reads SQLite files back as rows of text, and publishes gzip sources in a served folder while
 * looking for leftovers in the job folder. Each query or count opens its own read-only connection.
 */
#include "support/compiled_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>

#include "support/archive_files.h"

namespace velra_test {

Rows queryRows(std::string const& path, std::string const& sql) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(db, sql);
  Rows found;
  while (query.executeStep()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.getColumnCount(); ++i)
      row.push_back(query.getColumn(i).isNull() ? "NULL" : query.getColumn(i).getString());
    found.push_back(std::move(row));
  }
  return found;
}

std::int64_t countRows(std::string const& path, std::string const& table) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  // SQL parameters cannot stand for identifiers, so the table name is joined into the text.
  return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
}

std::string ServedSources::gzip(std::string const& name, std::string const& text) {
  writeGzip(site.file(name), text);
  return server.url(name);
}

// The prefix test also passes over SQLite's companion files, such as dbPath plus "-journal". It
// compares full paths, so dbPath must be spelled as the iterator gives them.
bool ServedSources::downloadsLeft(std::string const& dbPath) const {
  for (const auto& file : std::filesystem::directory_iterator(env.job.path))
    if (!file.path().string().starts_with(dbPath) && file.file_size() > 0) return true;
  return false;
}

bool ServedSources::unpackedLeft() const {
  for (const auto& file : std::filesystem::directory_iterator(env.job.path))
    if (file.path().string().ends_with(".unpacked")) return true;
  return false;
}

}  // namespace velra_test
