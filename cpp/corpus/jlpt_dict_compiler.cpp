/*
 * Fills the JLPT table from five word lists linked into the program, one for each level, so
 * nothing is downloaded. compile creates the table and then runs parseDictionary in one
 * transaction; each level's list goes through processJLPTlevel to insertWords, which cuts it into
 * lines and stores a row per word. The lists are only viewed, and a word is first copied when it
 * is bound to the insert.
 */
#include "dicts/jlpt_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <fmt/format.h>

#include "corpus/corpus_access_point.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"
#include "velra_export.h"

extern "C" {
VELRA_API extern const char velra_DictN1Data[];
VELRA_API extern const std::uint64_t velra_DictN1Size;
VELRA_API extern const char velra_DictN2Data[];
VELRA_API extern const std::uint64_t velra_DictN2Size;
VELRA_API extern const char velra_DictN3Data[];
VELRA_API extern const std::uint64_t velra_DictN3Size;
VELRA_API extern const char velra_DictN4Data[];
VELRA_API extern const std::uint64_t velra_DictN4Size;
VELRA_API extern const char velra_DictN5Data[];
VELRA_API extern const std::uint64_t velra_DictN5Size;
}

namespace {

constexpr const char kKey[] = "JLPT";
constexpr const char kWhiteSpace[] = " \t\r\n\v\f";

// The size is held by address, so its value is read when a list is asked for, not while the table
// below is set up.
struct WordList {
  const char* data;
  const std::uint64_t* size;
};

// Ordered by level, because jlptWordList takes entry level - 1: level 3 reads index 2. Reordering
// the rows would store words under the wrong level.
const WordList kLists[] = {
    {velra_DictN1Data, &velra_DictN1Size}, {velra_DictN2Data, &velra_DictN2Size},
    {velra_DictN3Data, &velra_DictN3Size}, {velra_DictN4Data, &velra_DictN4Size},
    {velra_DictN5Data, &velra_DictN5Size},
};

// The result is a view into line. For "  abc\r" first is 2 and last is 4, so three characters
// remain.
std::string_view trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(kWhiteSpace);
  // Without this test a blank line would pass npos to substr as a start, which throws
  // std::out_of_range.
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(kWhiteSpace);
  return line.substr(first, last - first + 1);
}

}  // namespace

std::string_view jlptWordList(int level) {
  if (level < 1 || level > 5) return {};
  const WordList& list = kLists[level - 1];
  return std::string_view(list.data, static_cast<std::size_t>(*list.size));
}

std::unique_ptr<JlptDictCompiler> JlptCompilerPtr(std::string const& fileName) {
  return std::make_unique<JlptDictCompiler>(fileName);
}

JlptDictCompiler::JlptDictCompiler(std::string const& fileName)
    : BaseDictCompiler(fileName, kKey, {Table::JLPT}) {
  if (dbPath.empty()) return;  // an empty path would open the main corpus
  VLOG_DEBUG("Opening the dictionary JLPT as {}\n", dbPath);
  corpus = std::make_shared<Razudud::CorpusAccessPoint>(dbPath);
}

std::string JlptDictCompiler::getSelfName() { return kKey; }

bool JlptDictCompiler::drop() {
  VLOG_DEBUG("Removing JLPT\n");
  return dropTables({Table::JLPT});
}

bool JlptDictCompiler::createTables() { return createOwnTables({Table::JLPT}, "\r\n"); }

// The force argument has no effect here: each call loads the lists again.
CompileStatus JlptDictCompiler::compile(bool) {
  VELRA_TIMED();
  if (dbPath.empty()) {
    VLOG_DEBUG("No file to compile the dictionary {} into\n", kKey);
    return NotConfigured;
  }
  if (!createTables()) return NotConfigured;
  // If an insert throws, the transaction's destructor rolls back the rows of all levels and the
  // exception leaves compile.
  SQLite::Transaction transaction(*corpus->database());
  parseDictionary("");
  transaction.commit();
  return Compiled;
}

// The argument is ignored because the lists are already in memory; failures show as exceptions,
// not as a false result.
bool JlptDictCompiler::parseDictionary(std::string const&) {
  for (int level = 1; level <= 5; ++level) processJLPTlevel(level);
  return true;
}

void JlptDictCompiler::processJLPTlevel(int level) {
  if (level < 1 || level > 5) return;
  VLOG_DEBUG("preparing JLPT{0} records\n", level);
  insertWords(level, jlptWordList(level));
}

void JlptDictCompiler::insertWords(int level, std::string_view list) {
  // One statement for the level; the rows are those of one per line.
  SQLite::Statement insert(
      *corpus->database(),
      fmt::format("INSERT OR REPLACE INTO {}(level, word) VALUES (?, ?);", tableNameById.at(Table::JLPT)));
  while (!list.empty()) {
    const auto end = list.find('\n');
    const std::string_view line = list.substr(0, end);
    // The last line may lack a newline. For "a\nb" the second turn finds none, takes "b" and
    // empties list; npos + 1 would wrap to 0 and read "b" forever.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    // A line of white space alone (a CR LF list's empty line) is empty too.
    const std::string_view word = trimmed(line);
    if (word.empty()) continue;
    insert.bind(1, static_cast<std::uint32_t>(level));
    insert.bind(2, std::string(word));
    insert.exec();
    // A statement that has run must be reset before new values can be bound to it.
    insert.reset();
  }
}
