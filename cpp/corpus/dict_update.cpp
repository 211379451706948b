// Building the main corpus from the public sources: one dictionary's
// compile, merge and stamp; the named and by-name updates; the full run with
// its progress tokens and cancel checkpoints.
#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlmemory.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_open.h"
#include "corpus/corpus_ready.h"
#include "corpus/dict_registry.h"
#include "corpus/dict_update.h"
#include "corpus/sql_identifier.h"
#include "corpus/step_notes.h"
#include "corpus/update_cancellation.h"
#include "corpus/xml_helper.h"
#include "dicts/dict_mgmt.h"
#include "dicts/jlpt_dict_compiler.h"
#include "dicts/jm_dict_compiler_v2.h"
#include "dicts/kanji_dict_compiler.h"
#include "dicts/kanji_vg_dict_compiler_v2.h"
#include "dicts/unidic_compiler.h"
#include "dicts/published_corpus.h"
#include "dicts/tatoeba_audio_compiler.h"
#include "dicts/tatoeba_dict_compiler.h"
#include "dicts/wordnet_synonyms_compiler.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"
#include "update/scratch.h"

namespace DictManagement {

namespace {

struct ProgressText {
  const char* token;
  const char* text;
};

// progressTokens returns the tokens in this order. A token without a row here is shown to the user
// as it stands.
constexpr ProgressText kProgressTexts[] = {
    {"dict.jlpt", "Updating the JLPT dictionary"},
    {"dict.jmdict", "Updating the JM dict"},
    {"dict.tatoeba", "Updating the Tatoeba dict"},
    {"dict.tatoeba_audio", "Updating the Tatoeba audio"},
    {"dict.kanjidic", "Updating the Kanji dict"},
    {"dict.kanjivg", "Updating the KanjiVG dict"},
    {"dict.wordnet", "Updating the WordNet synonyms"},
    {"dict.unidic", "Updating the UniDic"},
    {"settings", "Updating the settings"},
    {"done", "Update completed"},
    {"cancelling", "Cancelling update..."},
    {"cancelled", "Update cancelled."},
};

struct UpdateStep {
  int percent;
  const char* token;
  const char* name;
};

// The percentage is reported before the step's work, so 10 means that JLPT is about to start. Each
// name must resolve in the registry, or the run ends at that step. The order also decides what a
// failure leaves undone, since later steps are not tried.
constexpr UpdateStep kSteps[] = {
    {10, "dict.jlpt", "JLPT"},           {20, "dict.jmdict", "JMDICT"},
    {30, "dict.tatoeba", "TATOEBA"},     {40, "dict.tatoeba_audio", "TATOEBA_AUDIO"},
    {50, "dict.kanjidic", "KANJIDICT"},  {60, "dict.kanjivg", "KANJI_VG"},
    {70, "dict.wordnet", "WORDNET_SYN"}, {80, "dict.unidic", "UNIDIC"},
};

struct PresenceProbe {
  const char* name;
  bool (*empty)();
};

constexpr PresenceProbe kPresence[] = {
    {"JMDICT", isJmDictEmpty},        {"KANJIDICT", isKanjiEmpty},       {"KANJI_VG", isKanjiVGEmpty},
    {"TATOEBA", isTatoebaDictEmpty},  {"TATOEBA_AUDIO", isTatoebaAudioEmpty}, {"JLPT", isJLPTdictEmpty},
    {"UNIDIC", isUniDicEmpty},        {"WORDNET_SYN", isWordNetSynonymsEmpty},
};

// Compares normalised names, so the spelling a compiler gives itself need not match the table. An
// unknown name counts as present, which keeps updateDictionaryDetailed from forcing a second
// compile.
bool isPresentInCorpus(const std::string& name) {
  const std::string normalized = normalizeDictionaryName(name);
  for (const auto& probe : kPresence)
    if (normalizeDictionaryName(probe.name) == normalized) return !probe.empty();
  return true;
}

// Having no staged file is the normal case and is not logged. A removal that fails does not stop
// the caller either.
void retireStagedCorpus() {
  const std::string pending = pendingCorpusPath(Settings::getMainDatabasePath());
  std::error_code ec;
  if (std::filesystem::remove(pending, ec))
    VLOG_INFO("Building from the sources: discarded the staged corpus at {}\n", pending);
}

// Between dictionaries: a pending request becomes the cancelled state.
bool cancelCheckpoint(UpdateReport& report, const ProgressCallback& progress, int percent) {
  // On true the caller must return its report at once. The request is consumed here, but
  // isUpdateCancelled stays true until the next run clears the state.
  if (!takeUpdateCancelRequest()) return false;
  if (progress) progress(percent, "cancelling");
  report.cancelled = true;
  return true;
}

// libxml2 takes the functions in the order free, malloc, realloc, strdup. They must be in place
// before it allocates, or a block from one allocator could be released by another.
bool installXmlMemoryFunctions() {
  return xmlMemSetup(xmlFreeFuncEx, xmlMallocFuncEx, xmlReallocFuncEx, xmlStrdupFuncEx) == 0;
}

// However the run ends, the corpus file alone holds what it merged: a copy
// of it, or a reader that may not write beside it, needs no log.
struct CheckpointAtEnd {
  CheckpointAtEnd() = default;
  // Runs on every return of the full update, early ones included.
  ~CheckpointAtEnd() { Razudud::checkpointCorpus(Settings::getMainDatabasePath()); }
  CheckpointAtEnd(const CheckpointAtEnd&) = delete;
  CheckpointAtEnd& operator=(const CheckpointAtEnd&) = delete;
};

// The reason a failed step gives when nothing it met noted one.
const char* statusReason(CompileStatus status) {
  switch (status) {
    case CompileStatus::TablesFailed: return "its tables could not be made or merged into the corpus";
    case CompileStatus::DownloadFailed: return "a source could not be downloaded";
    case CompileStatus::ParseFailed: return "its source could not be read or gave no row";
    case CompileStatus::NotConfigured: return "the settings name too few addresses for it";
    default: return "it failed";
  }
}

// The rows of the compiled file's tables, as the merge copies them; -1
// when they cannot be counted.
long long rowsOf(const std::string& file) {
  // Opens the file a second time, read-only, and adds up the tables: 3 rows and 4 rows give 7.
  // SQLite's own tables and GlobalEvents are left out.
  try {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement tables(db,
                             "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                             "AND name <> 'GlobalEvents'");
    long long rows = 0;
    // A table name cannot be bound as a parameter, so it goes into the text as a quoted
    // identifier.
    while (tables.executeStep())
      rows += db.execAndGet("SELECT count(*) FROM " + Razudud::quoteIdentifier(tables.getColumn(0).getString()))
                  .getInt64();
    return rows;
  } catch (const SQLite::Exception&) {
    return -1;
  }
}

// What a single update does with the flags: a cancelled state from an
// earlier run never stops it, and a request it leaves is consumed.
class SingleUpdateScope {
 public:
  SingleUpdateScope() { clearUpdateCancelled(); }
  // Turns a leftover request into the cancelled state, which the next scope's constructor clears.
  // A late cancel therefore does not carry over into the next update.
  ~SingleUpdateScope() { takeUpdateCancelRequest(); }
  SingleUpdateScope(const SingleUpdateScope&) = delete;
  SingleUpdateScope& operator=(const SingleUpdateScope&) = delete;
};

}  // namespace

// Compiles into the compiler's own database, merges that into the corpus and then stamps the date.
// Statuses other than Compiled return before the merge, so they change neither the corpus nor the
// stamp.
CompileStatus updateDictionaryDetailed(BaseDictCompiler& compiler, bool force) {
  VELRA_TIMED_AS("updateDictionaryDetailed");
  Scratch::Job job("dictionary");
  CompileStatus status = compiler.compile(force);
  // UpToDate does not prove that the rows are there: after removeDictionaries a dictionary can be
  // current and yet absent. The forced compile brings it back, and its status replaces the first
  // one.
  if (status == CompileStatus::UpToDate && !force) {
    const std::string name = compiler.getSelfName();
    if (!isPresentInCorpus(name)) {
      VLOG_INFO("Dictionary {} is up to date but missing from the corpus — importing anyway\n", name);
      status = compiler.compile(true);
    }
  }
  switch (status) {
    case CompileStatus::UpToDate:
      VLOG_DEBUG("Dictionary {} is up to date, skipped\n", compiler.getSelfName());
      return status;
    case CompileStatus::Disabled:
      VLOG_DEBUG("Dictionary {} is disabled, skipped\n", compiler.getSelfName());
      return status;
    case CompileStatus::Compiled:
      break;
    default:
      return status;
  }
  VLOG_DEBUG("Dictionary compiled successfully\n");
  auto corpus = std::make_shared<Razudud::CorpusAccessPoint>("");
  VLOG_DEBUG("Merging to the main database\n");
  const std::string name = compiler.getSelfName();
  // A failed merge returns before the stamp, so last_update keeps its old value and does not claim
  // rows that never arrived.
  if (!corpus->mergeDatabase(compiler.dbPath)) {
    VLOG_DEBUG("Dictionary {} compiled but could not be merged\n", name);
    return CompileStatus::TablesFailed;
  }
  VLOG_DEBUG("Dictionary {} updated successfully\n", name);
  // Counting reads every table of the compiled file, so it is done only when somebody observes the
  // step.
  if (stepObserved()) noteStepRows(rowsOf(compiler.dbPath));
  auto& settings = Settings::SettingsManager::get();
  // Read first and written back whole, so the other settings of this dictionary survive the new
  // date.
  auto entry = settings.getDictionarySettings(name);
  entry.last_update = static_cast<std::int64_t>(std::time(nullptr));
  settings.setDictionarySettings(name, entry);
  return CompileStatus::Compiled;
}

// Nothing calls it: an update on a compiler its caller built.
bool updateWithCompiler(BaseDictCompiler& compiler, bool force) {
  return updateDictionaryDetailed(compiler, force) < CompileStatus::TablesFailed;
}

namespace {

// A template because each maker returns its own pointer type. The result relies on the order of
// CompileStatus: values from TablesFailed upwards are failures, so a new status must go on the
// right side of it.
template <typename Make>
bool namedUpdate(Make make, bool force) {
  // Declared before the compiler so that it is destroyed after it and covers the whole update.
  SingleUpdateScope flags;
  auto compiler = make("");
  if (!compiler) return false;
  return updateDictionaryDetailed(*compiler, force) < CompileStatus::TablesFailed;
}

}  // namespace

bool updateJLPTdict() {
  VELRA_TIMED_AS("updateJLPTdict");
  return namedUpdate(JlptCompilerPtr, false);
}


bool updateKanji(bool force) {
  VELRA_TIMED_AS("updateKanji");
  return namedUpdate(KanjiDictCompilerPtr, force);
}
bool updateKanjiVG(bool force) {
  VELRA_TIMED_AS("updateKanjiVG");
  return namedUpdate(KanjiVgDictCompilerV2::Create, force);
}
bool updateJmDict(bool force) {
  VELRA_TIMED_AS("updateJmDict");
  return namedUpdate(JmdictCompilerV2::Create, force);
}
bool updateTatoebaDict(bool force) {
  VELRA_TIMED_AS("updateTatoebaDict");
  return namedUpdate(TatoebaCompilerPtr, force);
}
bool updateTatoebaAudio(bool force) {
  VELRA_TIMED_AS("updateTatoebaAudio");
  return namedUpdate(TatoebaAudioCompilerPtr, force);
}
bool updateWordNetSynonyms(bool force) {
  VELRA_TIMED_AS("updateWordNetSynonyms");
  return namedUpdate(WordNetSynonymsCompilerPtr, force);
}
bool updateUniDic(bool force) {
  VELRA_TIMED_AS("updateUniDic");
  return namedUpdate(UniDictCompilerPtr, force);
}

// Works by registry name or alias. Unlike the named updates above, it discards a staged corpus and
// looks at the enabled setting itself; force skips that look. False stands for an unknown name, a
// missing compiler, a disabled dictionary or a failed update.
bool updateOneDictionary(const std::string& name, bool force) {
  VELRA_TIMED_AS("updateOneDictionary");
  SingleUpdateScope flags;
  retireStagedCorpus();
  const auto* entry = findRegistryEntry(name);
  if (!entry) {
    VLOG_DEBUG("Unknown dictionary name: {}\n", name);
    const auto names = getAvailableDictionaryNames();
    if (!names.empty()) {
      std::string joined;
      for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
      VLOG_DEBUG("Available dictionaries: {}\n", joined);
    }
    return false;
  }
  // A null factory and a factory that returns null both end in the check below.
  auto compiler = entry->factory ? entry->factory() : nullptr;
  if (!compiler) {
    VLOG_DEBUG("Failed to construct compiler for {}\n", entry->name);
    return false;
  }
  // JLPT has no settings section: its compiler reads none and always runs.
  const bool readsSettings = std::strcmp(entry->name, "JLPT") != 0;
  if (!force && readsSettings && !Settings::SettingsManager::get().getDictionarySettings(entry->name).enabled) {
    // Goes to stderr and not to the log, so that someone at a command line sees why nothing
    // happened.
    std::fprintf(stderr, "Dictionary '%s' is disabled in settings.\n", entry->name);
    std::fputs("  Re-run with --force to enable and download.\n", stderr);
    return false;
  }
  return updateDictionaryDetailed(*compiler, force) < CompileStatus::TablesFailed;
}

UpdateReport updateDatabasesDetailed(const ProgressCallback& progress) {
  return updateDatabasesDetailed(progress, StepCallback());
}

namespace {

// The step's end told to its notes and, for a failure, its reason in the report.
void endStep(UpdateReport& report, StepNotes& notes, CompileStatus status, const char* name) {
  // A reason noted during the work, such as a failed download with its address, wins over the
  // general text for the status. Success passes an empty error to the notes.
  std::string error;
  if (status >= CompileStatus::TablesFailed) {
    error = notes.reason().empty() ? statusReason(status) : notes.reason();
    report.failed.emplace_back(name);
    report.error = error;
  }
  notes.ended(status, error);
}

}  // namespace

// Runs the steps in order, then the re-index, and stops at the first failure or cancel.
// Dictionaries merged before that stay in the corpus and in the report. success is set only at the
// very end, so callers need not work it out from the lists.
UpdateReport updateDatabasesDetailed(const ProgressCallback& progress, const StepCallback& steps) {
  VELRA_TIMED_AS("updateDatabasesDetailed");
  VLOG_DEBUG("Starting dictionary update\n");
  // Declared first and so destroyed last, after the step notes and compilers are gone.
  const CheckpointAtEnd checkpoint;
  retireStagedCorpus();
  // Clears the state of an earlier run but not a pending request: a cancel raised just before the
  // start is taken at the first checkpoint, at 10 percent.
  clearUpdateCancelled();
  const auto start = std::chrono::steady_clock::now();
  UpdateReport report;
  if (!installXmlMemoryFunctions()) {
    VLOG_DEBUG("Failed to reallocate memory functions\n");
    return report;
  }
  for (const auto& step : kSteps) {
    if (tinylog::is_enabled(tinylog::info)) VLOG_INFO("{}\n", describeProgress(step.token));
    if (progress) progress(step.percent, step.token);
    if (cancelCheckpoint(report, progress, step.percent)) return report;
    // Created after the checkpoint, so a step cancelled before it begins has no notes.
    StepNotes notes(step.name, steps);
    const auto* entry = findRegistryEntry(step.name);
    auto compiler = entry && entry->factory ? entry->factory() : nullptr;
    if (!compiler) {
      VLOG_DEBUG("No compiler for {}\n", step.name);
      notes.failure("no compiler for it");
      endStep(report, notes, CompileStatus::TablesFailed, step.name);
      return report;
    }
    CompileStatus status;
    // An exception from one dictionary becomes a failed step in the report instead of escaping to
    // the host.
    try {
      status = updateDictionaryDetailed(*compiler, false);
    } catch (const std::exception& e) {
      VLOG_INFO("Dictionary {} threw during update: {}\n", step.name, e.what());
      notes.failure(e.what());
      endStep(report, notes, CompileStatus::TablesFailed, step.name);
      return report;
    }
    // Checked before the status is sorted, because a cancelled download comes back as a failure
    // and would be listed as one. In return, a dictionary that was merged just before the cancel
    // is missing from the updated list.
    if (cancelCheckpoint(report, progress, step.percent)) return report;
    switch (status) {
      case CompileStatus::UpToDate: report.alreadyCurrent.emplace_back(step.name); break;
      case CompileStatus::Disabled: report.disabled.emplace_back(step.name); break;
      case CompileStatus::Compiled:
        VLOG_DEBUG("{} updated successfully\n", step.name);
        report.updated.emplace_back(step.name);
        break;
      // If TATOEBA fails, JLPT and JMDICT keep their results, while the five later dictionaries
      // and the re-index are not run.
      default:
        VLOG_DEBUG("Failed to update {}\n", step.name);
        endStep(report, notes, status, step.name);
        return report;
    }
    endStep(report, notes, status, step.name);
  }
  if (progress) progress(90, "settings");
  if (cancelCheckpoint(report, progress, 90)) return report;
  {
    StepNotes notes("reindex", steps);
    // Done here rather than by the first lookup after the build, which waited
    // seconds for the migration and the indexes.
    if (!reindexDatabases() || !readyCorpusForSearch()) {
      VLOG_DEBUG("Failed to reindex databases\n");
      notes.failure("the corpus could not be indexed");
      endStep(report, notes, CompileStatus::TablesFailed, "reindex");
      return report;
    }
    notes.ended(CompileStatus::Compiled, "");
  }
  // Catches a cancel made during the re-index. The report then says cancelled although every
  // dictionary step has finished.
  if (cancelCheckpoint(report, progress, 95)) return report;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  VLOG_DEBUG("In total the update took {0}s\n", seconds.count());
  if (progress) progress(100, "done");
  report.success = true;
  VLOG_INFO("Dictionary update finished: {} updated, {} already current, {} disabled, {} failed",
            report.updated.size(), report.alreadyCurrent.size(), report.disabled.size(), report.failed.size());
  return report;
}

bool updateDatabases(const ProgressCallback& progress) {
  VELRA_TIMED_AS("updateDatabases");
  return updateDatabasesDetailed(progress).success;
}

std::vector<std::string> progressTokens() {
  std::vector<std::string> tokens;
  for (const auto& p : kProgressTexts) tokens.emplace_back(p.token);
  return tokens;
}

// Null gives an empty text. An unknown token is returned as the caller's own pointer, so it lives
// only as long as the caller's string.
const char* describeProgress(const char* token) {
  if (!token) return "";
  for (const auto& p : kProgressTexts)
    if (std::strcmp(p.token, token) == 0) return p.text;
  return token;
}

}  // namespace DictManagement
