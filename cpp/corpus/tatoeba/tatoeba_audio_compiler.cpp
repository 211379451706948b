/*
 * Loads a bzip2-packed, tab-separated list of sentence audio entries into the TatoebaAudio table
 * and, after a successful run, records the server's date in the settings. compile leaves the main
 * work to compileOneSource, then removes the download and stores the date. parseDictionary unpacks
 * the list beside the download, checks each row's width and ids, and inserts it through one
 * prepared statement. A database error makes it return false, whereas a malformed row leaves it as
 * an exception naming the line.
 */
#include "dicts/tatoeba_audio_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "corpus/corpus_access_point.h"
#include "corpus/progress_log.h"
#include "dicts/delimited_reader.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"

namespace {

constexpr const char kKey[] = "TATOEBA_AUDIO";
constexpr std::size_t kCells = 5;

// A line the list's layout does not fit: the file, the line and what was
// expected, instead of the number reader's bare text.
[[noreturn]] void badLine(std::string const& file, std::size_t line, std::string const& expected) {
  throw std::invalid_argument(fmt::format("Tatoeba audio list {}, line {}: expected {}", file, line, expected));
}

std::uint32_t idCell(DelimitedRow const& row, std::size_t cell, const char* name, std::string const& file,
                     std::size_t line) {
  // std::logic_error is the base of both std::invalid_argument and std::out_of_range, so either
  // one ends in the same message, which quotes the cell's text.
  try {
    return row.u32(cell);
  } catch (std::logic_error const&) {
    badLine(file, line, fmt::format("the {} as an unsigned 32-bit number, found \"{}\"", name, row.text(cell)));
  }
}

}  // namespace

std::unique_ptr<TatoebaAudioCompiler> TatoebaAudioCompilerPtr(std::string const& fileName) {
  return std::make_unique<TatoebaAudioCompiler>(fileName);
}

TatoebaAudioCompiler::TatoebaAudioCompiler(std::string const& fileName)
    : BaseDictCompiler(fileName, "Tatoeba Audio", {Table::TatoebaAudio}) {}

std::string TatoebaAudioCompiler::getSelfName() { return kKey; }

bool TatoebaAudioCompiler::drop() { return dropTables({Table::TatoebaAudio}); }

bool TatoebaAudioCompiler::createTables() { return createOwnTables({Table::TatoebaAudio}); }

CompileStatus TatoebaAudioCompiler::compile(bool force) {
  VELRA_TIMED();
  OneSource source;
  const CompileStatus status = compileOneSource(force, source);
  // Any other status returns here, before this method writes the settings.
  if (status != Compiled) return status;
  std::remove(source.file.c_str());
  // checkServerDate asks the server only when a date was recorded.
  if (source.entry.last_update == 0) source.serverTime = urlGetDatetime(source.url);
  source.entry.last_update = source.serverTime;  // as it came: 0 for a failed request, -1 for none sent
  // A failed settings write turns the result into NotConfigured, even though compileOneSource
  // reported Compiled.
  if (!Settings::SettingsManager::get().setDictionarySettings(kKey, source.entry)) return NotConfigured;
  return Compiled;
}

bool TatoebaAudioCompiler::parseDictionary(std::string const& file) {
  VELRA_TIMED();
  VLOG_DEBUG("Opening {0} for parsing\n", file);
  const std::string working = file + ".unpacked";
  if (!Unpacker{file, BZ2}.extract(working)) {
    VLOG_DEBUG("Could not extract file {}\n", file);
    std::remove(working.c_str());
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  // Counted in a pass of its own, since the progress log is given the total with every row.
  const std::size_t rows = DelimitedReader::countRows(working);
  // Tatoeba's exports have no quoting: a double quote is text.
  DelimitedReader reader(working, '\t', false);
  try {
    SQLite::Statement insert(
        *corpus->database(),
        fmt::format("INSERT OR REPLACE INTO {}(ID,AudioID,Author,License,AuthorLink) VALUES (?,?,?,?,?);",
                    tableNameById.at(Table::TatoebaAudio)));
    DelimitedRow row;
    std::size_t done = 0;
    ProgressLog progress;
    while (reader.next(row)) {
      if (row.size() < kCells)
        badLine(file, done + 1,
                fmt::format("{} tab-separated cells (sentence id, audio id, author, licence, author link), found {}",
                            kCells, row.size()));
      insert.bind(1, idCell(row, 0, "sentence id", file, done + 1));
      insert.bind(2, idCell(row, 1, "audio id", file, done + 1));
      // Cells 2 to 4 go to parameters 3 to 5, because cells count from 0 and parameters from 1.
      for (int cell = 2; cell <= 4; ++cell) insert.bind(cell + 1, std::string(row.text(static_cast<std::size_t>(cell))));
      insert.exec();
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // next row depends on this.
      insert.reset();
      progress.log(++done, rows);
    }
  } catch (SQLite::Exception const& e) {
    // Committing the rows read so far would merge a cut-off table.
    VLOG_DEBUG("{}: {} at {} {}:{}", "Exception", e.what(), "parseDictionary", __FILE__, __LINE__);
    std::remove(working.c_str());
    return false;
  } catch (std::invalid_argument const&) {
    // badLine's exception passes on with its message; the unpacked file is removed first.
    std::remove(working.c_str());
    throw;
  }
  VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
  std::remove(working.c_str());
  return true;
}
