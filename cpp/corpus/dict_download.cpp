/*
 * Fetches dictionary sources over HTTP with libcurl and asks servers for a file's date.
 * downloadURL writes the body to a local file through writeToFile and retries with growing waits,
 * while urlGetDatetime sends a request without a body and reads the modification time. Both
 * transfers install cancelProgress, so the update's cancel flags stop a running transfer, and
 * waitUnlessCancelled polls the same flags between attempts. The wait step is shared state that a
 * host can replace through setWaitStep.
 */
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "corpus/download_wait.h"
#include "corpus/step_notes.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "metrics/metrics.h"
#include "net/tls_trust.h"
#include "net/transfer_options.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace {

constexpr int kAttempts = 5;
constexpr int kWaitPerAttemptMs = 5000;
constexpr int kWaitStepMs = 100;
constexpr const char* kUserAgent = "Mozilla/5.0...";

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// libcurl writes its message through a raw pointer to buffer, so the object must stay in place and
// alive while the handle performs. A failure may leave the buffer empty, and orCode then falls
// back to the general text for the code.
struct ErrorText {
  char buffer[256] = {};  // CURLOPT_ERRORBUFFER needs CURL_ERROR_SIZE (256)
  bool empty() const { return buffer[0] == 0; }
  std::string orCode(CURLcode code) const { return empty() ? curl_easy_strerror(code) : buffer; }
};

// Built on first use and empty until setWaitStep fills it. waitUnlessCancelled tests it and sleeps
// by itself while it is empty.
DictDownload::WaitStep& waitStep() {
  static DictDownload::WaitStep step;
  return step;
}

void setDownloadOptions(CURL* handle, std::string const& url, ErrorText& error) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
  // libcurl calls the progress function only while NOPROGRESS is 0, so without this line a cancel
  // could not interrupt the transfer.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, cancelProgress);
  // http and https only, redirects too, at most 10: an address from the
  // settings must not reach file: or scp:.
  applyDownloadTransferOptions(handle);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  applyTlsTrust(handle);
  // Zero means no limit on the total time, since a large source may take long. A cancel still ends
  // the transfer through cancelProgress.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error.buffer);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
}

void setDateOptions(CURL* handle, std::string const& url, ErrorText& error) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, cancelProgress);
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_FILETIME, 1L);
  // A release address redirects to its file; an error page's date is not
  // the file's date.
  applyDocumentTransferOptions(handle);
  // A status of 400 or more now fails the transfer, so urlGetDatetime returns 0 for a 404.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  applyTlsTrust(handle);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error.buffer);
}

// Uses the error code form, which does not throw. A path whose attributes cannot be determined has
// the type unknown and counts as existing.
bool targetExists(std::string const& target) {
  std::error_code ec;
  const auto type = std::filesystem::status(target, ec).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

// Every attempt writes the target from its first byte.
void emptyFile(FILE* file) {
  std::fflush(file);
  if (ftruncate(fileno(file), 0) != 0) VLOG_DEBUG("Cannot empty {}\n", errno);
  std::rewind(file);
}

}  // namespace

namespace DictDownload {

void setWaitStep(WaitStep step) { waitStep() = std::move(step); }

// Sleeps in whole steps of 100 ms and looks at the flags before each one: 250 ms takes three
// steps, 300 ms in all. A total of zero or less returns true without a look at the flags.
bool waitUnlessCancelled(int totalMilliseconds) {
  for (int waited = 0; waited < totalMilliseconds; waited += kWaitStepMs) {
    if (DictManagement::isUpdateCancelled()) return false;
    if (waitStep())
      waitStep()(kWaitStepMs);
    else
      sleepMs(kWaitStepMs);
  }
  return true;
}

}  // namespace DictDownload

// libcurl fails the transfer when the result differs from the byte count it passed. fwrite returns
// items, which equals bytes because libcurl passes a size of 1. A null stream discards the data
// and reports success.
size_t writeToFile(const void* data, size_t size, size_t count, FILE* stream) {
  if (!stream) return size * count;
  return std::fwrite(data, size, count, stream);
}

// A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which downloadURL
// takes as a cancel and does not retry.
int cancelProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return DictManagement::isUpdateCancelled() ? 1 : 0;
}

void applyTlsTrust(CURL* handle) { setupTlsTrust(handle, Settings::getResourcesDir()); }

// Returns target on success and an empty string on failure or cancel. Without force, an existing
// target is returned as it is, with no request sent.
std::string BaseDictCompiler::downloadURL(std::string const& url, std::string const& target,
                                          bool force) {
  VELRA_TIMED();
  if (target.empty()) {
    VLOG_DEBUG("Target file for downloading is empty.\n");
    return "";
  }
  if (!force && targetExists(target)) {
    VLOG_DEBUG("Target file {} already exists and no force flag was specified\n", target);
    return target;
  }
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_ALL); });

  Handle handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) {
    VLOG_DEBUG("curl_easy_init failed; cannot download {}\n", url);
    return "";
  }
  ErrorText error;
  setDownloadOptions(handle.get(), url, error);
  VLOG_DEBUG("Downloading {} to {}\n", url, target);

  errno = 0;
  FILE* file = std::fopen(target.c_str(), "wb");
  if (!file) {
    // Saved at once, because the logging call may change errno before strerror reads it.
    const int err = errno;
    VLOG_DEBUG("Error occurred while opening file: {} ({})\n", target, err);
    DictManagement::noteStepFailure("cannot write " + target + ": " + std::strerror(err));
    return "";
  }
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, file);

  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // A cancel during the wait below ends the loop here, which is why the result of that wait is
    // not used.
    if (DictManagement::isUpdateCancelled()) {
      VLOG_DEBUG("Download of {} cancelled before attempt {}\n", url, attempt);
      break;
    }
    // Drops the partial body of the failed attempt. The first attempt needs none of this, as
    // opening with "wb" already truncated the file.
    if (attempt > 1) emptyFile(file);
    const CURLcode code = curl_easy_perform(handle.get());
    if (code == CURLE_ABORTED_BY_CALLBACK) {
      VLOG_DEBUG("Download of {} aborted by cancel\n", url);
      break;
    }
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    VLOG_DEBUG("HTTP Response Code: {}\n", status);
    if (code == CURLE_OK) {
      // Closing flushes the last buffered bytes, so a full disk may show up only here. The stream
      // is gone even when fclose fails, hence the return instead of a path to the second fclose.
      if (std::fclose(file) != 0) {
        const int err = errno;
        VLOG_DEBUG("Cannot finish writing {}\n", target);
        DictManagement::noteStepFailure("cannot finish writing " + target + ": " + std::strerror(err));
        return "";
      }
      return target;
    }
    VLOG_DEBUG("CURL error: {} ({})\n", static_cast<int>(code), error.orCode(code));
    DictManagement::noteStepFailure("cannot download " + url + ": " + error.orCode(code));
    // The wait grows with the attempt: 5 s after the first, 10 s after the second, 15 s after the
    // third.
    DictDownload::waitUnlessCancelled(kWaitPerAttemptMs * attempt);
    VLOG_DEBUG("Retrying download... Attempt {}/{}\n", attempt, kAttempts);
  }
  VLOG_DEBUG("CURL error: {0}\n", error.buffer);
  std::fclose(file);
  return "";
}

// Gives the remote modification time in Unix seconds, 0 when the request fails, and -1 when
// libcurl reports that the time is unknown.
long BaseDictCompiler::urlGetDatetime(std::string const& url) {
  VELRA_TIMED();
  curl_global_init(CURL_GLOBAL_ALL);
  Handle handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) {
    VLOG_DEBUG("curl_easy_init failed; cannot check the timestamp of {}\n", url);
    curl_global_cleanup();
    return 0;
  }
  ErrorText error;
  setDateOptions(handle.get(), url, error);
  long result = 0;
  const CURLcode code = curl_easy_perform(handle.get());
  if (code != CURLE_OK) {
    VLOG_DEBUG("CURL error: {} ({})\n", static_cast<int>(code), error.orCode(code));
  } else if (!error.empty()) {
    VLOG_DEBUG("CURL error: {0}\n", error.buffer);
  } else {
    curl_easy_getinfo(handle.get(), CURLINFO_FILETIME, &result);
  }
  // The handle must go before the global cleanup; left to its destructor, it would be released
  // after it.
  handle.reset();
  curl_global_cleanup();
  return result;
}
