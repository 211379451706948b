/*
 * Loads the lexicon of a UniDic archive into the UniDic table and can keep the archive's compiled
 * MeCab files in a folder beside the main database. compile does both from one download: the table
 * first, then the MeCab files, then the archive is removed. retainMeCabDictionaryOnly fetches the
 * archive just for those files and leaves the table alone. In both cases the files pass through a
 * staging folder and reach the final one only when the whole set was extracted.
 */
#include "dicts/unidic_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "corpus/corpus_access_point.h"
#include "corpus/progress_log.h"
#include "corpus/text_insert.h"
#include "dicts/delimited_reader.h"
#include "dicts/dict_mgmt.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kKey[] = "UNIDIC";
// This path includes the archive's inner folder, while retainMeCabDictionary derives that folder
// from the address. A release with another folder or lexicon name needs this constant changed, or
// parseDictionary returns false.
constexpr const char kLexiconEntry[] = "unidic-cwj-3.1.0/lex_3_1.csv";
constexpr const char kInsert[] =
    "INSERT INTO UniDic (surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, "
    "conjugation_type, conjugation_form, lemma_reading, lemma, surface_form, pronunciation_form, "
    "surface_base, pronunciation_base, language_type, accent_type, accent_con_type, "
    "accent_mod_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// The parameter of each cell that is stored (cells 17 to 27 are not).
constexpr std::size_t kCellsRead = 31;
// Cells 0 to 16 map to parameters 1 to 17, and cells 28 to 30 to 18 to 20, closing the gap: 28 -
// 10 = 18. The result 0 means not stored, which is unambiguous because parameters count from 1.
constexpr int parameterOf(std::size_t cell) {
  return cell <= 16 ? static_cast<int>(cell) + 1 : cell >= 28 ? static_cast<int>(cell) - 10 : 0;
}
constexpr int kParameters = 20;
constexpr std::size_t kCancelPollRows = 512;

constexpr std::array<const char*, 5> kMeCabFiles = {"sys.dic", "matrix.bin", "char.bin", "unk.dic", "dicrc"};
constexpr const char kKeepSetting[] = "dictionaries.UNIDIC.keep_mecab_dic";

// A path whose status cannot be read counts as absent, and nothing is thrown.
bool present(fs::path const& p) {
  std::error_code ec;
  const auto type = fs::status(p, ec).type();
  return !ec && type != fs::file_type::not_found && type != fs::file_type::none;
}

// The text after the address's last "/", cut at its last ".zip".
std::string archiveFolderOf(std::string const& url) {
  const auto slash = url.rfind('/');
  // An address without a slash is taken whole. Cutting from ".zip" to the end also drops what
  // follows it: a/b.zip?x=1 gives b.
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  const auto zip = name.rfind(".zip");
  if (zip != std::string::npos) name.erase(zip);
  return name;
}

// Moves every staged file over its namesake; readers that hold an old file
// keep it, since rename never changes an open file.
bool moveStaged(fs::path const& staging, fs::path const& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    VLOG_DEBUG("keep_mecab_dic: cannot create {} ({})\n", folder.string(), ec.message());
    return false;
  }
  for (const char* name : kMeCabFiles) {
    // rename replaces an existing file but works only within one file system, which a staging
    // folder beside the target normally ensures.
    fs::rename(staging / name, folder / name, ec);
    if (ec) {
      VLOG_DEBUG("keep_mecab_dic: cannot move {} into {} ({})\n", name, folder.string(), ec.message());
      return false;
    }
  }
  return true;
}

}  // namespace

std::string meCabDictionaryFolder() {
  return (fs::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string();
}

// Looks for two of the five kept files only, so a folder lacking one of the other three still
// counts as present.
bool isMeCabDictionaryPresent() {
  const fs::path folder = meCabDictionaryFolder();
  return present(folder / "sys.dic") && present(folder / "matrix.bin");
}

std::unique_ptr<UniDictCompiler> UniDictCompilerPtr(std::string const& fileName) {
  return std::make_unique<UniDictCompiler>(fileName);
}

UniDictCompiler::UniDictCompiler(std::string const& fileName)
    : BaseDictCompiler(fileName, "UniDic", {Table::UniDic}) {}

std::string UniDictCompiler::getSelfName() { return kKey; }

bool UniDictCompiler::drop() { return dropTables({Table::UniDic}); }

bool UniDictCompiler::createTables() { return createOwnTables({Table::UniDic}); }

CompileStatus UniDictCompiler::compile(bool force) {
  VELRA_TIMED();
  OneSource source;
  const CompileStatus status = compileOneSource(force, source);
  // An empty path means there is no archive to take files from or to remove.
  if (source.file.empty()) return status;
  // Must come before the archive is removed, since it extracts from it. It returns nothing, so a
  // failure to keep the MeCab files does not change the status of the compile.
  if (status == Compiled) retainMeCabDictionary(source.file, source.url, false);
  std::remove(source.file.c_str());  // a UniDic archive is large: never left behind
  return status;
}

bool UniDictCompiler::parseDictionary(std::string const& file) {
  VELRA_TIMED();
  VLOG_DEBUG("Opening {0} for parsing\n", file);
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive {}\n", file);
  const std::string lexicon = file + ".unpacked";
  if (!Unpacker{file, ZIP}.extract(kLexiconEntry, lexicon)) {
    VLOG_DEBUG("Could not extract file {}\n", file);
    std::remove(lexicon.c_str());
    return false;
  }
  try {
    const std::size_t rows = DelimitedReader::countRows(lexicon);
    DelimitedReader reader(lexicon, ',', true);
    DelimitedRow row;
    const bool any = reader.next(row);
    // The first row sets the width for the whole file: later rows are read up to that many cells,
    // and cells past the first 31 are ignored.
    const std::size_t columns = any ? row.size() : 0;
    VLOG_DEBUG("Rows: {0}, Cols: {1}\n", rows, columns);
    TextInsert insert(*corpus->database(), kInsert);
    ProgressLog progress;
    // The first row was already read for its width, so i == 0 uses it and each later pass fetches
    // the next. With three rows, next succeeds at i = 1 and 2 and ends the loop at 3.
    for (std::size_t i = 0; any && (i == 0 || reader.next(row)); ++i) {
      if (i % kCancelPollRows == 0 && DictManagement::isUpdateCancelled()) {
        std::remove(lexicon.c_str());
        return false;
      }
      progress.log(i, rows);
      // Every value as text, an absent accent cell as empty text.
      for (int p = 1; p <= kParameters; ++p) insert.bind(p, std::string_view());
      for (std::size_t cell = 0; cell < columns && cell < kCellsRead; ++cell) {
        const std::string_view text = row.text(cell);  // a short row throws
        if (const int p = parameterOf(cell)) insert.bind(p, text);
      }
      insert.exec();
    }
  } catch (std::exception const& e) {
    VLOG_DEBUG("Parsing failed: {}\n", e.what());
    std::remove(lexicon.c_str());
    return false;
  }
  std::remove(lexicon.c_str());
  VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
  return true;
}

void UniDictCompiler::retainMeCabDictionary(std::string const& archive, std::string const& url,
                                            bool force) {
  VELRA_TIMED_AS("retainMeCabDictionary");
  // force bypasses the setting: compile passes false and lets the setting decide, while
  // retainMeCabDictionaryOnly passes true.
  if (!force && !Settings::SettingsManager::get().getBool(kKeepSetting, true)) return;
  const std::string archiveFolder = archiveFolderOf(url);
  const fs::path folder = meCabDictionaryFolder();
  // Staged beside the folder: a MeCab of another thread may have the old
  // files mapped, and an incomplete archive must not cost a working copy.
  const fs::path staging = folder.string() + ".staging";
  std::error_code ec;
  // Clears what an earlier run may have left. The check below sees only the result of
  // create_directories, which overwrites ec.
  fs::remove_all(staging, ec);
  fs::create_directories(staging, ec);
  if (ec) {
    VLOG_DEBUG("keep_mecab_dic: cannot create {} ({})\n", staging.string(), ec.message());
    return;
  }
  std::size_t retained = 0;
  for (const char* name : kMeCabFiles) {
    const fs::path target = staging / name;
    // Caught per file, so an exception on one neither stops the others nor skips the removal of
    // the staging folder. The file is simply not counted.
    try {
      const std::string entry = archiveFolder + "/" + name;
      if (Unpacker{archive, ZIP}.extract(entry, target.string())) {
        ++retained;
        continue;
      }
      VLOG_DEBUG("keep_mecab_dic: entry {} not found in {}\n", entry, archive);
      fs::remove(target, ec);
      if (present(target)) VLOG_INFO("keep_mecab_dic: could not remove the partial {}\n", target.string());
    } catch (std::exception const& e) {
      VLOG_DEBUG("keep_mecab_dic: {} failed: {}\n", name, e.what());
    }
  }
  // With 4 of 5 files extracted, moveStaged is not called and the existing folder stays untouched.
  if (retained == kMeCabFiles.size() && moveStaged(staging, folder)) {
    VLOG_INFO("keep_mecab_dic: MeCab dictionary retained at {}\n", folder.string());
  } else {
    VLOG_INFO("keep_mecab_dic: retained {}/{} files — removing incomplete {}\n", retained,
              kMeCabFiles.size(), staging.string());
  }
  // Runs on both outcomes: after a successful move the staging folder is empty, otherwise it still
  // holds files.
  fs::remove_all(staging, ec);
}

CompileStatus UniDictCompiler::retainMeCabDictionaryOnly() {
  VELRA_TIMED_AS("retainMeCabDictionaryOnly");
  // Files already there end the call without a download, so this never refreshes an existing
  // dictionary.
  if (isMeCabDictionaryPresent()) {
    VLOG_DEBUG("MeCab dictionary already present; nothing to fetch\n");
    return Compiled;
  }
  const auto entry = Settings::SettingsManager::get().getDictionarySettings(kKey);
  if (entry.urls.empty()) {
    VLOG_INFO("No UniDic URL configured; cannot fetch the MeCab dictionary\n");
    return NotConfigured;
  }
  const std::string url = entry.urls.front();
  VLOG_INFO("Fetching {} for its MeCab dictionary only (the corpus is left untouched)\n", url);
  const std::string file = downloadToScratch(url);
  if (file.empty()) return DownloadFailed;
  retainMeCabDictionary(file, url, true);
  std::remove(file.c_str());
  // retainMeCabDictionary reports no result, so success is judged by whether the files are now in
  // place.
  if (isMeCabDictionaryPresent()) return Compiled;
  VLOG_INFO("MeCab dictionary not recovered from {}\n", url);
  return NotConfigured;
}
