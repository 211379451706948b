// DictManagement: a ready-built corpus fetched from its publisher, checked
// against the published digest and installed at once or staged, and the
// settling of a staged corpus at the next start.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velra_export.h"

namespace DictManagement {

enum class CorpusInstall : int { Immediate = 0, NextStart = 1 };

struct CorpusFetchResult {
  bool ok = false;
  std::string error;    // user-facing; empty on success
  std::string path;     // the installed corpus, or the staged ".pending" file
  std::string version;  // the manifest's, kept when a later step fails
  bool staged = false;
};

struct CorpusSettleResult {
  bool pending = false;    // a staged corpus was found
  bool installed = false;  // and it is now the corpus
  std::string message;     // why a staged corpus was not installed
};

using CorpusProgress = std::function<void(const std::string& stage, int percent)>;
using CorpusCancel = std::function<bool()>;

// Reads the JSON manifest at `manifestUrl`, downloads and verifies the corpus
// it names and unpacks it beside `corpusPath`. Blocks for the transfer; the
// cancel callable is asked during the corpus transfer only.
VELRA_API CorpusFetchResult fetchPublishedCorpus(const std::string& manifestUrl, const std::string& corpusPath,
                                                 const CorpusProgress& progress, const CorpusCancel& cancel,
                                                 CorpusInstall install);

// The staged corpus of `corpusPath`: the path followed by ".pending".
VELRA_API std::string pendingCorpusPath(const std::string& corpusPath);

// Called by the host at start, before anything opens the corpus: removes an
// unfinished unpack and moves a staged corpus into place once no other
// connection holds the old one, waiting up to `timeout`.
VELRA_API CorpusSettleResult settleCorpusFiles(const std::string& corpusPath, std::chrono::milliseconds timeout);

struct ReaderCorpusResult {
  bool ok = false;
  std::string error;  // user-facing; empty on success
  std::int64_t sourceBytes = 0;
  std::int64_t artifactBytes = 0;
  std::vector<std::string> missing;  // labels of the content the source lacks
};

// Writes the compacted copy of a fully built corpus that readers download,
// after checking that it holds every dictionary a reader needs (UniDic with
// its pitch-accent marks included) and passes SQLite's quick check. The
// source is opened read-only; an earlier artifact stays unless the new one
// is written whole.
VELRA_API ReaderCorpusResult makeReaderCorpus(const std::string& sourcePath, const std::string& artifactPath,
                                              const std::function<void(const std::string&)>& progress);

}  // namespace DictManagement
