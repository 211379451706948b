// DictManagement: which dictionaries the main corpus holds, and the flags by
// which a host cancels an update. Each probe opens its own read-only
// connection for one question and closes it again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "velra_export.h"

namespace DictManagement {

// True when the dictionary is not in the main corpus: no corpus file, a
// missing table, or tables without a row. An error that says nothing about
// the tables (a locked or damaged file) answers false, so a passing fault
// does not cause a fresh download.
VELRA_API bool isKanjiEmpty();
VELRA_API bool isKanjiVGEmpty();
VELRA_API bool isJmDictEmpty();
VELRA_API bool isTatoebaDictEmpty();
VELRA_API bool isTatoebaAudioEmpty();
VELRA_API bool isJLPTdictEmpty();
VELRA_API bool isUniDicEmpty();
VELRA_API bool isWordNetSynonymsEmpty();

// Asks a running update to stop. Safe from any thread; the download or parse
// that runs stops at its next poll.
VELRA_API void cancelUpdate();
// True while a cancel request is pending or the last full update ended as
// cancelled; the downloads and long parses poll it.
VELRA_API bool isUpdateCancelled();

// The registry's eight dictionary names, sorted byte-wise.
VELRA_API std::vector<std::string> getAvailableDictionaryNames();

// --- updates from the public sources -------------------------------------

struct UpdateReport {
  bool success = false;    // every step ended 0 to 2, re-indexed, not cancelled
  bool cancelled = false;  // stopped on a cancel request
  std::vector<std::string> updated;
  std::vector<std::string> alreadyCurrent;
  std::vector<std::string> disabled;
  std::vector<std::string> failed;  // at most one name, or "reindex"
  std::string error;                // why the failed step failed; "" when none did
};

// (percent, token); the token is one of progressTokens(), static text.
using ProgressCallback = std::function<void(int, const char*)>;

// What one step of the full update tells while it runs, beyond the tokens:
// its own work done as a whole percentage as it goes, then once its end.
struct StepProgress {
  const char* name = "";  // the step's registry name, or "reindex"
  int percent = 0;        // of the step's own work, 0 to 100
  bool ended = false;     // the last report of the step: status, rows and error are set
  int status = 0;         // its CompileStatus (0 to 2 succeeded)
  long long rows = -1;    // rows merged into the main corpus; -1 when none were
  std::string error;      // why it failed, when it did
};
using StepCallback = std::function<void(const StepProgress&)>;

// All eight dictionaries in the order JLPT, JMDICT, TATOEBA, TATOEBA_AUDIO,
// KANJIDICT, KANJI_VG, WORDNET_SYN, UNIDIC, merged into the main corpus,
// then re-indexed. The first failure ends the run.
VELRA_API UpdateReport updateDatabasesDetailed(const ProgressCallback& progress);
VELRA_API UpdateReport updateDatabasesDetailed(const ProgressCallback& progress, const StepCallback& steps);
VELRA_API bool updateDatabases(const ProgressCallback& progress);

// One dictionary by any spelling of its registry name; a disabled one only
// with force (JLPT reads no settings and always runs).
VELRA_API bool updateOneDictionary(const std::string& name, bool force);

VELRA_API bool updateKanji(bool force);
VELRA_API bool updateKanjiVG(bool force);
VELRA_API bool updateJmDict(bool force);
VELRA_API bool updateTatoebaDict(bool force);
VELRA_API bool updateTatoebaAudio(bool force);
VELRA_API bool updateWordNetSynonyms(bool force);
VELRA_API bool updateUniDic(bool force);
VELRA_API bool updateJLPTdict();

// The twelve progress tokens, and the text a host shows for one (the token
// itself when unknown, "" for null).
VELRA_API std::vector<std::string> progressTokens();
VELRA_API const char* describeProgress(const char* token);

// Drops every index of the main corpus and creates those of its catalogue
// for each registry table present, then compacts the file. False on a
// database error, with what ran before it kept.
VELRA_API bool reindexDatabases();
// Drops every table of the main corpus; false when a table is left.
VELRA_API bool removeDictionaries();
// True when the corpus holds UniDic rows but none with a pitch-accent mark.
VELRA_API bool accentDataMissing();
// True when the corpus holds UniDic but no usable MeCab dictionary folder
// lies beside it.
VELRA_API bool meCabDictionaryFetchable();
// Downloads the UniDic archive only for its MeCab dictionary; the corpus is
// left untouched.
VELRA_API bool fetchMeCabDictionary();

}  // namespace DictManagement
