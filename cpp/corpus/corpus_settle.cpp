/*
 * Finishes an install that an earlier run left staged: it deletes a partial unpack, waits until
 * the old corpus is free, removes it with its log files and renames the staged file into place.
 * The result tells apart nothing staged, staged but not installed (with a message), and installed.
 */
#include <filesystem>
#include <system_error>

#include "corpus/corpus_install.h"
#include "dicts/published_corpus.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace DictManagement {

namespace {
constexpr std::chrono::milliseconds kSettleWait{250};
}  // namespace

using detail::fileSize;
using detail::removeQuietly;
using detail::syncFolder;

std::string pendingCorpusPath(const std::string& corpusPath) { return corpusPath + ".pending"; }

CorpusSettleResult settleCorpusFiles(const std::string& corpusPath, std::chrono::milliseconds timeout) {
  VELRA_TIMED_AS("DictManagement::settleCorpusFiles");
  CorpusSettleResult result;
  std::error_code ec;
  const fs::path part = corpusPath + ".part";
  // The size is read before the removal, for the log line.
  if (const auto size = fileSize(part)) {
    if (fs::remove(part, ec))
      VLOG_INFO("Corpus: removed an unfinished unpack, {:.1f} MB\n", static_cast<double>(*size) / 1048576.0);
  }
  const fs::path pending = pendingCorpusPath(corpusPath);
  if (!fs::exists(pending, ec) || ec) return result;
  result.pending = true;
  VLOG_INFO("Corpus install: a staged corpus is waiting at {}\n", pending.string());

  const fs::path corpus(corpusPath);
  // The old log and its index must be gone before the new file takes the name, or SQLite would
  // take them for the new file's own.
  const fs::path list[] = {corpusPath + "-wal", corpusPath + "-shm", corpus};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Each round starts afresh, and an empty reason at its end means that the old files are gone.
    std::string reason;
    if (!detail::corpusInUse(corpusPath).empty()) reason = corpusPath;
    if (reason.empty()) {
      for (const auto& path : list) {
        removeQuietly(path);
        if (fs::exists(path, ec)) reason = path.string();
      }
    }
    if (reason.empty()) break;
    // Tested after an attempt, so even a zero timeout gets one try; 1000 ms gives about five, 250
    // ms apart.
    if (std::chrono::steady_clock::now() >= deadline) {
      result.message = "Could not replace the old corpus: " + reason +
                       " is still in use. The download is kept and is installed at the next start.";
      VLOG_INFO("Corpus install: {}\n", result.message);
      return result;
    }
    detail::corpusInstallSeams().sleep(kSettleWait);
  }

  fs::rename(pending, corpus, ec);
  if (ec) {
    result.message = "Could not move the downloaded corpus into place: " + ec.message();
  } else if (!fs::exists(corpus, ec)) {
    result.message = "Could not move the downloaded corpus into place";
  } else {
    // Without this a power loss could undo the rename.
    syncFolder(corpus);
    result.installed = true;
    VLOG_INFO("Corpus install: the staged corpus is now {}\n", corpusPath);
    return result;
  }
  VLOG_INFO("Corpus install: {}\n", result.message);
  return result;
}

}  // namespace DictManagement
