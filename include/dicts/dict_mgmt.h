// DictManagement: which dictionaries the main corpus holds, and the flags by
// which a host cancels an update. Each probe opens its own read-only
// connection for one question and closes it again.
#pragma once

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

}  // namespace DictManagement
