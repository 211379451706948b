/*
 * Carries a dictionary compile from its settings to a committed database file. The single-source
 * path reads the settings, compares dates with the server, opens a database of its own, creates
 * the tables, downloads the source and parses it in one transaction. The early steps return an
 * empty optional to go on, or the status that ends the compile. Derived compilers supply the
 * parsing, and the shared corpus connection must be open before tables are created or rows
 * written. The destructor closes that connection and deletes the file if the compiler owns it.
 */
#include "dicts/base_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "corpus/corpus_access_point.h"
#include "corpus/sql_identifier.h"
#include "corpus/step_notes.h"
#include "metrics/metrics.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"
#include "update/scratch.h"

namespace {

// A connection's companions: SQLite leaves them beside the file.
constexpr const char* kFileAndCompanions[] = {"", "-wal", "-shm", "-journal"};
// 32 MiB of page cache and no memory map for a compile's own connection.
constexpr const char kCompilePageCache[] = "PRAGMA cache_size=-32768;PRAGMA mmap_size=0;";

// The result can still be empty when no scratch file could be made; openAndCreateTables refuses
// that case.
std::string chooseFile(std::string const& fileName) {
  if (!fileName.empty()) return fileName;
  VLOG_DEBUG("Filename is empty, using temporary filename\n");
  return newDictionaryScratchFile();
}

// Looks at a link itself and not at its target, so a dangling link counts as existing and is not
// taken for the compiler's own file.
bool pathExists(std::string const& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
         !ec;
}

bool connected(std::shared_ptr<Razudud::CorpusAccessPoint> const& corpus) {
  if (corpus && corpus->database()) return true;
  VLOG_DEBUG("Database is not initialized\n");
  return false;
}

}  // namespace

std::string newDictionaryScratchFile() {
  // Cleared so that a value left by an earlier call is not reported as the cause; if it is still 0
  // after the failure, the note falls back to EIO.
  errno = 0;
  std::string file = Scratch::newFile("dict");
  if (file.empty()) {
    // Saved at once, because the calls below may change errno.
    int err = errno;
    std::string folder = Scratch::root().string();
    // No root at all: the system's temporary folder itself is unusable.
    if (folder.empty()) {
      const char* tmpdir = std::getenv("TMPDIR");
      folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
      std::error_code ec;
      const auto status = std::filesystem::status(folder, ec);
      if (!std::filesystem::exists(status)) err = ENOENT;
      else if (!std::filesystem::is_directory(status)) err = ENOTDIR;
    }
    DictManagement::noteStepFailure("cannot make a file in the temporary folder " + folder + ": " +
                                    std::error_code(err ? err : EIO, std::generic_category()).message());
  }
  return file;
}

// Ownership is settled at construction, before openAndCreateTables can create the file; tested
// later, the compiler's own file would pass for a caller's.
BaseDictCompiler::BaseDictCompiler(std::string const& fileName, std::string label,
                                   std::vector<Table> tables)
    : dbPath(chooseFile(fileName)),
      label_(std::move(label)),
      tables_(std::move(tables)),
      // A caller's existing database is never the compiler's to delete.
      ownsFile_(fileName.empty() || !pathExists(fileName)) {}

BaseDictCompiler::~BaseDictCompiler() {
  VLOG_DEBUG("Closing the dictionary {}\n", label_);
  // The connection goes first, so SQLite can fold and remove its companions.
  corpus.reset();
  // An owned file lives only as long as this object, so its rows must be used before the compiler
  // is destroyed.
  if (!ownsFile_ || dbPath.empty()) return;
  for (const char* suffix : kFileAndCompanions) std::remove((dbPath + suffix).c_str());
}

bool BaseDictCompiler::dropTables(std::vector<Table> const& ids) {
  for (Table id : ids) corpus->dropTable(tableNameById.at(id).c_str());
  return true;
}

bool BaseDictCompiler::createOwnTables(std::vector<Table> const& ids, const char* lineBreak) {
  if (!connected(corpus)) return false;
  drop();
  std::string sql;
  for (Table id : ids) sql += createTableSql(id, false) + "\n";
  VLOG_DEBUG("Creating tables{}{}\n", lineBreak, sql);
  try {
    corpus->database()->exec(sql);
  } catch (SQLite::Exception const& e) {
    VLOG_DEBUG("{}: {} at {} {}:{}", "Exception", e.what(), "createTables", __FILE__, __LINE__);
    DictManagement::noteStepFailure(std::string("cannot create its tables: ") + e.what());
    return false;
  }
  return true;
}

// An empty result means go on. Force overrides only the disabled switch, never missing addresses.
// addressesFirst decides which status wins when both apply: a disabled entry with 0 of 1 addresses
// gives NotConfigured with it and Disabled without it.
std::optional<CompileStatus> BaseDictCompiler::readSettings(bool force, std::size_t urlsNeeded,
                                                            Settings::DictionaryEntry& entry,
                                                            bool addressesFirst) {
  const std::string key = getSelfName();
  VLOG_DEBUG("Starting {}update of {}\n", force ? "forced " : "", key);
  entry = Settings::SettingsManager::get().getDictionarySettings(key);
  const bool disabled = !force && !entry.enabled;
  const bool tooFew = entry.urls.size() < urlsNeeded;
  if (disabled && !(addressesFirst && tooFew)) {
    VLOG_DEBUG("Dictionary {} is disabled\n", key);
    return Disabled;
  }
  if (tooFew) {
    VLOG_DEBUG("Dictionary {} is not configured properly\n", key);
    return NotConfigured;
  }
  return std::nullopt;
}

std::optional<CompileStatus> BaseDictCompiler::checkServerDate(bool force,
                                                               Settings::DictionaryEntry const& entry,
                                                               std::string const& url,
                                                               long& serverTime) {
  serverTime = 0;
  VLOG_DEBUG("Current dictionary's date: {}", formatTime(static_cast<long>(entry.last_update)));
  // A dictionary with no recorded date is compiled without asking the server, and serverTime stays
  // 0.
  if (entry.last_update == 0) return std::nullopt;
  // Asked even when forced, because the caller receives the date through serverTime. Unforced, a
  // last_update of 200 against a server date of 200 is up to date, while 201 goes on to compile.
  serverTime = urlGetDatetime(url);
  VLOG_DEBUG("Server dictionary's date: {}", formatTime(serverTime));
  // No date (0 or -1) never counts as up to date.
  if (!force && serverTime > 0 && entry.last_update >= serverTime) {
    VLOG_DEBUG("Up to date\n");
    return UpToDate;
  }
  return std::nullopt;
}

std::optional<CompileStatus> BaseDictCompiler::openAndCreateTables() {
  const std::string key = getSelfName();
  // An empty path would open the main corpus, whose rows drop() would delete.
  if (dbPath.empty()) {
    VLOG_DEBUG("No file to compile the dictionary {} into\n", key);
    return TablesFailed;
  }
  VLOG_DEBUG("Opening the dictionary {} as {}\n", key, dbPath);
  // The connection must be in place before createTables, which works on it, and the cache is
  // bounded before any row is parsed.
  corpus = std::make_shared<Razudud::CorpusAccessPoint>(dbPath);
  if (!createTables()) return TablesFailed;
  boundPageCache();
  return std::nullopt;
}

void BaseDictCompiler::boundPageCache() {
  // A compile writes one large transaction: with the corpus connection's
  // large cache every dirty page would stay in memory until the commit.
  try {
    // A failure here is only logged: the compile can still run, just with more memory.
    corpus->database()->exec(kCompilePageCache);
  } catch (SQLite::Exception const& e) {
    VLOG_DEBUG("Cannot bound the page cache of {}: {}\n", dbPath, e.what());
  }
}

std::string BaseDictCompiler::downloadToScratch(std::string const& url) {
  // The scratch file exists already, empty: hence force.
  return downloadURL(url, newDictionaryScratchFile(), true);
}

// One row in any of the tables is enough. The probe uses the compile's own connection, so it sees
// rows that are not committed yet.
bool BaseDictCompiler::anyRows() {
  for (Table id : tables_) {
    SQLite::Statement probe(*corpus->database(),
                            "SELECT EXISTS(SELECT 1 FROM " +
                                Razudud::quoteIdentifier(tableNameById.at(id)) + ");");
    if (probe.executeStep() && probe.getColumn(0).getInt() != 0) return true;
  }
  return false;
}

CompileStatus BaseDictCompiler::parseInTransaction(std::function<bool()> const& parse) {
  // Every way out before commit, an exception from the parser included, rolls back when this
  // object is destroyed.
  SQLite::Transaction transaction(*corpus->database());
  if (!parse()) return ParseFailed;  // rolls back
  // An empty or cut-short source must not be merged over a filled dictionary.
  if (!anyRows()) {
    VLOG_DEBUG("{} compiled no rows; keeping the installed dictionary\n", getSelfName());
    DictManagement::noteStepFailure("its source gave no row; the installed dictionary is kept");
    return ParseFailed;
  }
  transaction.commit();
  return Compiled;
}

// The longer form leaves the download in place and its path in source.file for its caller; this
// one has no further use for the file once it is compiled.
CompileStatus BaseDictCompiler::compileOneSource(bool force) {
  OneSource source;
  const CompileStatus status = compileOneSource(force, source);
  if (status == Compiled) std::remove(source.file.c_str());
  return status;
}

// The checks that create nothing come first, so a disabled or current dictionary costs neither a
// database nor a download. The source is filled step by step, and after an early return its later
// fields are as the caller left them.
CompileStatus BaseDictCompiler::compileOneSource(bool force, OneSource& source) {
  if (auto status = readSettings(force, 1, source.entry)) return *status;
  // front() needs a non-empty list, which readSettings has ensured by requiring one address.
  source.url = source.entry.urls.front();
  if (auto status = checkServerDate(force, source.entry, source.url, source.serverTime)) return *status;
  if (auto status = openAndCreateTables()) return *status;
  source.file = downloadToScratch(source.url);
  if (source.file.empty()) return DownloadFailed;
  return parseInTransaction([&] { return parseDictionary(source.file); });
}
