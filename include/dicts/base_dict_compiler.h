// BaseDictCompiler: what every dictionary compiler shares, with the download
// and server-date requests its sources arrive through and the small text
// helpers of the compiler unit.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corpus/corpus_tables.h"
#include "settings/section_records.h"

namespace Razudud {
class CorpusAccessPoint;
}

// The result of a compile. Subsystem 9 treats 0 to 2 as success and stops a
// full update at 3 or more.
enum CompileStatus : int {
  Compiled = 0,        // tables built and committed
  UpToDate = 1,        // the server's file is not newer than the last build
  Disabled = 2,        // disabled in the settings and not forced
  TablesFailed = 3,    // the tables could not be created (also a failed merge)
  DownloadFailed = 4,  // a source could not be downloaded
  ParseFailed = 5,     // parsing failed or gave no row; rolled back
  NotConfigured = 6,   // the settings name too few sources (or could not be written)
};

// A compiler owns one SQLite file of its own, fills its dictionary's tables
// there in one transaction, and deletes the file when it is destroyed; the
// update merges that file into the main corpus in between.
class BaseDictCompiler {
 public:
  virtual ~BaseDictCompiler();
  BaseDictCompiler(BaseDictCompiler const&) = delete;
  BaseDictCompiler& operator=(BaseDictCompiler const&) = delete;

  virtual CompileStatus compile(bool force) = 0;
  virtual bool drop() = 0;
  // The dictionary's key: its settings section and registry name.
  virtual std::string getSelfName() = 0;
  virtual bool createTables() = 0;
  virtual bool parseDictionary(std::string const& file) = 0;

  // Downloads url into target; target on success (also an existing target
  // kept without force), "" on failure or cancellation. Five attempts.
  static std::string downloadURL(std::string const& url, std::string const& target, bool force);
  // The server's file time in Unix seconds; -1 when it sends none, 0 when
  // the request fails.
  static long urlGetDatetime(std::string const& url);
  // Every ' and \ doubled.
  static std::string quoteEscape(std::string const& text);

  const std::string dbPath;  // the compiler's own SQLite file; "" when none could be had
  std::shared_ptr<Razudud::CorpusAccessPoint> corpus;  // opened by compile

 protected:
  // An empty fileName means a new scratch file (logged). label names the
  // compiler in its closing line. tables are the dictionary's own tables.
  BaseDictCompiler(std::string const& fileName, std::string label, std::vector<Table> tables);

  // --- what drop and createTables share ---------------------------------
  // Empties each table (dropTable); a table id without a name throws
  // std::out_of_range.
  bool dropTables(std::vector<Table> const& ids);
  // drop(), then one exec of every CREATE TABLE; false on an SQLite error
  // or without a connection. lineBreak follows "Creating tables" in the log.
  bool createOwnTables(std::vector<Table> const& ids, const char* lineBreak = "\n");

  // --- the compile skeleton, step by step ---------------------------------
  // Steps 1 to 4: the settings entry, or the status that ends the compile.
  // addressesFirst tests the address count before the enabled flag.
  std::optional<CompileStatus> readSettings(bool force, std::size_t urlsNeeded,
                                            Settings::DictionaryEntry& entry,
                                            bool addressesFirst = false);
  // Steps 5 and 6 for one address. serverTime receives the time asked (0
  // when the server was not asked); UpToDate ends the compile.
  std::optional<CompileStatus> checkServerDate(bool force, Settings::DictionaryEntry const& entry,
                                               std::string const& url, long& serverTime);
  // Steps 7 and 8: TablesFailed ends the compile (also without a file).
  // The connection's page cache is then bounded for the bulk load.
  std::optional<CompileStatus> openAndCreateTables();
  void boundPageCache();
  // Step 9: a new scratch file downloaded from url; "" on failure.
  static std::string downloadToScratch(std::string const& url);
  // Steps 10 and 11 around parse: commit and Compiled, or roll back and
  // ParseFailed when it answers false or the tables hold no row.
  CompileStatus parseInTransaction(std::function<bool()> const& parse);
  // Every step for a compiler of one source.
  CompileStatus compileOneSource(bool force);
  // What the steps of a one-source compile met.
  struct OneSource {
    Settings::DictionaryEntry entry;
    std::string url;
    long serverTime = 0;
    std::string file;  // the download; "" when none was made
  };
  // The same steps, the download kept for the caller's own last steps.
  CompileStatus compileOneSource(bool force, OneSource& source);

  // True when at least one of the dictionary's tables holds a row.
  bool anyRows();

 private:
  const std::string label_;
  const std::vector<Table> tables_;
  const bool ownsFile_;  // made by this compiler, so it deletes it
};

// A new empty file "dict-<n>.tmp" in the current scratch job (or the
// process's scratch folder); "" when none can be made.
std::string newDictionaryScratchFile();

// libcurl's write callback: fwrite into the stream, or discard without one.
size_t writeToFile(const void* data, size_t size, size_t count, FILE* stream);
// libcurl's transfer callback: non-zero aborts the transfer once an update
// is cancelled.
int cancelProgress(void* clientData, curl_off_t downloadTotal, curl_off_t downloaded,
                   curl_off_t uploadTotal, curl_off_t uploaded);
// Peer and host verification with the CA bundle the trust rules choose.
void applyTlsTrust(CURL* handle);

// ctime_r text of the local time, ending with "\n"; "" when it fails.
std::string formatTime(long seconds);
// The segments between delimiters; a final delimiter gives no empty segment.
std::vector<std::string> splitString(std::string const& text, char delimiter);
// The whole file; throws corpus_file_open_error when it cannot be opened.
std::string readFile(std::string const& path);
// Whole seconds since start on the steady clock, rounded down.
long secondsSince(std::chrono::steady_clock::time_point start);
// Sleeps, resuming after signals; returns at once for 0 or less.
void sleepMs(int milliseconds);

class corpus_file_open_error : public std::exception {
 public:
  corpus_file_open_error(const char* text, size_t length);
  explicit corpus_file_open_error(const char* text);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
