/*
 * Fetches a gzip-compressed corpus described by a JSON manifest and puts it in place of the
 * current one, or stages it for the next start. The steps depend on their order: the download is
 * checked against its SHA-256 before it is unpacked, and the unpacked ".part" is synced and
 * measured before any rename. A failing step fills result.error and returns with ok unset.
 * Progress goes to the caller's callback stage by stage, with -1 where no percentage is known.
 */
#include "dicts/published_corpus.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "corpus/corpus_install.h"
#include "dicts/unpacker.h"
#include "json/json_reader.h"
#include "metrics/metrics.h"
#include "net/tls_trust.h"
#include "net/transfer_options.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"
#include "update/model_updater.h"
#include "update/scratch.h"

namespace fs = std::filesystem;

namespace DictManagement {

using detail::fileSize;
using detail::removeQuietly;
using detail::syncFile;
using detail::syncFolder;

namespace {

// A floor of 1 MiB, which rejects an empty or tiny file even when the manifest gives no size.
constexpr std::uintmax_t kMinimumCorpusBytes = 1 << 20;
constexpr std::size_t kManifestLimitBytes = 1 << 20;
// The last attempt does not wait, so 30 attempts mean 29 waits of 500 ms, about 14.5 seconds
// besides the attempts themselves.
constexpr int kInstallAttempts = 30;
constexpr std::chrono::milliseconds kInstallWait{500};

const char* const kCopyFailedText =
    "Downloaded and checked, but the corpus file could not be replaced - something else on this machine has it "
    "open. Close the application's other windows and press Download again.";

// Borrows the caller's callbacks for one transfer, so both must outlive it. Either pointer may be
// null, or point to an empty function.
struct TransferContext {
  const CorpusProgress* progress;
  const CorpusCancel* cancel;
};

// Called by libcurl during the transfer. A non-zero return aborts it with
// CURLE_ABORTED_BY_CALLBACK, which httpGet reports as "cancelled". Cancelling is asked about only
// here, so it takes effect during the corpus download and not in the later stages.
int transferProgress(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* c = static_cast<TransferContext*>(context);
  if (c->cancel && *c->cancel && (*c->cancel)()) return 1;
  if (c->progress && *c->progress) {
    // 50 of 200 bytes gives 25; a total that is still unknown gives -1 and avoids dividing by
    // zero.
    const int percent = total < 1 ? -1 : static_cast<int>(done * 100 / total);
    (*c->progress)("downloading", percent);
  }
  return 0;
}

// The body goes to file when one is given, otherwise to sink, so one of them must be non-null. A
// null context means no progress and no cancelling. On false, error holds the reason.
bool httpGet(const std::string& url, FILE* file, BoundedText* sink, TransferContext* context, std::string& error) {
  CurlEasy curl;
  if (!curl.handle) {
    error = "curl unavailable";
    return false;
  }
  const std::string trust = setupTlsTrust(curl.handle, Settings::getResourcesDir());
  VLOG_DEBUG("Corpus fetch TLS trust: {}\n", trust);
  // libcurl writes here during the transfer, so the buffer must live until perform returns. It
  // starts zeroed: an empty first byte afterwards means no detail was given, and the general text
  // for the code is used.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  applyDownloadTransferOptions(curl.handle);
  if (file) {
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, writeToCFile);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, file);
  } else {
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, appendToBoundedText);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, sink);
  }
  if (context) {
    // libcurl does not call the progress function unless NOPROGRESS is switched off.
    curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, transferProgress);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, context);
  }
  const CURLcode result = curl_easy_perform(curl.handle);
  if (result == CURLE_ABORTED_BY_CALLBACK) {
    error = "cancelled";
    return false;
  }
  if (result == CURLE_OK) return true;
  error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
  return false;
}

void report(const CorpusProgress& progress, const std::string& stage, int percent) {
  VLOG_INFO("Corpus fetch: {} ({}%)\n", stage, percent);
  if (progress) progress(stage, percent);
}

// An expected size of 0 skips the exact comparison and leaves only the floor. With 5,000,000
// expected, a file of 4,999,999 bytes is refused although it is above the floor.
bool acceptableSize(const std::optional<std::uintmax_t>& size, std::int64_t expected) {
  if (!size || *size < kMinimumCorpusBytes) return false;
  return expected == 0 || *size == static_cast<std::uintmax_t>(expected);
}

// Copies `from` to a unique name beside `to`, syncs it and renames it over
// `to`, so a failure part-way never leaves a half-written corpus.
bool copyOver(const fs::path& from, const fs::path& to, std::string& error) {
  // The temporary name is in the target's own folder, so the final rename stays within one file
  // system and replaces the target in one step.
  std::string temp = to.string() + ".copy-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  ::close(fd);
  std::error_code ec;
  // mkstemp has already created the file, so the copy must be allowed to overwrite it.
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  // Synced before the rename, so that after a crash the corpus name does not point to data that
  // never reached the disk.
  if (!ec && !syncFile(temp)) ec = std::error_code(errno, std::generic_category());
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    error = ec.message();
    removeQuietly(temp);
    return false;
  }
  syncFolder(to);
  return true;
}

// Puts the verified ".part" in place of P; P is never deleted first, so a
// failure leaves the old corpus as it was.
bool installPart(const fs::path& part, const fs::path& corpus, const CorpusProgress& progress, std::string& lastError) {
  auto& seams = detail::corpusInstallSeams();
  for (int attempt = 1; attempt <= kInstallAttempts; ++attempt) {
    // An empty string means nobody holds the corpus; otherwise the text says why it is busy and
    // becomes the error if the attempts run out.
    std::string busy = detail::corpusInUse(corpus.string());
    if (busy.empty()) {
      // These side files belong to the old database. Left beside the new one, SQLite could take
      // them for its own, so they go before the rename, and only when the corpus is not in use.
      removeQuietly(corpus.string() + "-wal");
      removeQuietly(corpus.string() + "-shm");
      std::error_code ec;
      seams.rename(part, corpus, ec);
      if (!ec) {
        syncFolder(corpus);
        return true;
      }
      lastError = ec.message();
    } else {
      lastError = busy;
    }
    if (attempt == kInstallAttempts) break;
    seams.sleep(kInstallWait);
    report(progress, "installing_retry", -1);
  }
  // The copy fallback, only over a corpus nobody holds.
  if (const std::string busy = detail::corpusInUse(corpus.string()); !busy.empty()) {
    lastError = busy;
    return false;
  }
  std::string copyError;
  if (!copyOver(part, corpus, copyError)) {
    if (!copyError.empty()) lastError = copyError;
    return false;
  }
  // Unlike the rename, the copy leaves the ".part" behind.
  removeQuietly(part);
  return true;
}

// Prefers the job's folder, then the corpus's folder, then the current one: without a job folder,
// "a/b.db" gives "a/corpus.download".
fs::path downloadPathFor(const Scratch::Job& job, const fs::path& corpus) {
  const fs::path folder = !job.path.empty() ? job.path : (corpus.has_parent_path() ? corpus.parent_path() : ".");
  return folder / "corpus.download";
}

}  // namespace

CorpusFetchResult fetchPublishedCorpus(const std::string& manifestUrl, const std::string& corpusPath,
                                       const CorpusProgress& progress, const CorpusCancel& cancel,
                                       CorpusInstall install) {
  VELRA_TIMED_AS("DictManagement::fetchPublishedCorpus");
  CorpusFetchResult result;
  report(progress, "checking", -1);

  BoundedText manifestText{{}, kManifestLimitBytes};
  std::string error;
  if (!httpGet(manifestUrl, nullptr, &manifestText, nullptr, error)) {
    result.error = "Could not read " + manifestUrl + ": " + error;
    VLOG_INFO("Corpus fetch failed: {}\n", result.error);
    return result;
  }
  const auto manifest = parseJson(manifestText.text);
  // Only url and sha256 are required; the size and version are read without being checked for.
  if (!manifest || !manifest->contains("url") || !manifest->contains("sha256")) {
    result.error = "The manifest at " + manifestUrl + " is not a corpus manifest.";
    return result;
  }
  const std::string url = manifest->get("url").asString();
  const std::string sha256 = manifest->get("sha256").asString();
  const std::int64_t expectedSize = manifest->get("uncompressed_bytes").asInt(0);
  result.version = manifest->get("version").asString();

  Scratch::Job job("corpus");
  const fs::path corpus(corpusPath);
  const fs::path download = downloadPathFor(job, corpus);
  std::error_code ec;
  // The error code is not examined: if the folder is missing, the fopen below fails and reports
  // it.
  if (download.has_parent_path()) fs::create_directories(download.parent_path(), ec);

  FILE* file = std::fopen(download.c_str(), "wb");
  if (!file) {
    result.error = "Cannot write to " + download.string();
    return result;
  }
  TransferContext context{&progress, &cancel};
  const bool fetched = httpGet(url, file, nullptr, &context, error);
  // Closing flushes the last buffered bytes, so a full disk may show only here. It also has to
  // come before the checksum, which reads the file by name.
  const bool closed = std::fclose(file) == 0;
  if (!fetched) {
    removeQuietly(download);
    result.error = "Download failed: " + error;
    return result;
  }
  if (!closed) {
    removeQuietly(download);
    result.error = "Cannot finish writing " + download.string();
    return result;
  }

  report(progress, "verifying", -1);
  if (!Update::verifyFileSha256(download.string(), sha256)) {
    removeQuietly(download);
    result.error = "The download did not match the checksum the site published.";
    return result;
  }

  report(progress, "unpacking", -1);
  // Placed beside the corpus so that it can be renamed over it.
  const fs::path part = corpusPath + ".part";
  if (!Unpacker{download.string(), ArchiveFormat::GZ}.extract(part.string()) || !syncFile(part)) {
    removeQuietly(download);
    removeQuietly(part);
    result.error = "Could not unpack the downloaded corpus.";
    return result;
  }

  // The checksum covered the compressed file; this checks what came out of it.
  const auto partSize = fileSize(part);
  if (!acceptableSize(partSize, expectedSize)) {
    removeQuietly(part);
    removeQuietly(download);
    result.error = "The downloaded corpus unpacked to the wrong size. Try again.";
    VLOG_INFO("Corpus fetch: staged file is {} bytes, expected {}\n", partSize ? std::to_string(*partSize) : "?",
              expectedSize);
    return result;
  }

  // This branch leaves the live corpus alone and needs no check for who has it open.
  if (install == CorpusInstall::NextStart) {
    report(progress, "staging", -1);
    const fs::path pending = pendingCorpusPath(corpusPath);
    removeQuietly(pending);
    fs::rename(part, pending, ec);
    // A rename that reports success but leaves no file is turned into an error; if the existence
    // test itself fails, its own error is kept.
    if (!ec && !fs::exists(pending, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) {
      removeQuietly(part);
      result.error = "The corpus was downloaded but could not be saved for installing.";
      VLOG_INFO("Corpus fetch: staging rename failed: {}\n", ec.message());
      return result;
    }
    syncFolder(pending);
    removeQuietly(download);
    VLOG_INFO("Corpus fetch: staged at {}; installed at the next start\n", pending.string());
    report(progress, "ready", 100);
    result.ok = true;
    result.staged = true;
    result.path = pending.string();
    return result;
  }

  report(progress, "installing", -1);
  std::string lastError;
  if (!installPart(part, corpus, progress, lastError)) {
    // The old corpus is untouched and the verified ".part" is kept: the next
    // fetch overwrites it and the next start's settle removes it.
    result.error = kCopyFailedText;
    // A system message saying "successfully" would contradict the failure text, so it is left out.
    if (!lastError.empty() && lastError.find("successfully") == std::string::npos)
      result.error += "\n(" + lastError + ")";
    VLOG_INFO("Corpus fetch: install failed ({})\n", result.error);
    return result;
  }
  // Measured again at the final path, because a reported success alone is not taken as proof that
  // the new file is there.
  const auto installedSize = fileSize(corpus);
  if (!acceptableSize(installedSize, expectedSize)) {
    result.error =
        "The corpus was downloaded and checked, but it could not be put in place - something on this machine still "
        "has the old one open. Restart VelraDesk and try again.";
    VLOG_INFO("Corpus fetch: install reported success but {} is {} bytes, expected {}\n", corpusPath,
              installedSize ? std::to_string(*installedSize) : "?", expectedSize);
    removeQuietly(part);
    return result;
  }
  removeQuietly(download);
  report(progress, "ready", 100);
  result.ok = true;
  result.path = corpusPath;
  return result;
}

}  // namespace DictManagement
