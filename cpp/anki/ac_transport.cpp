/*
 * Sends a JSON request through libcurl and repeats it while the failure looks passing. postJson
 * reduces each outcome to an HttpResponse: a completed transfer sets the status and leaves the
 * error empty, a failed one sets an error text and leaves the status 0. isTransient reads those
 * texts back, and postJsonWithRetry loops on its answer with a pause between attempts. The pause
 * function is process-wide state behind one mutex, shared by pause and setRetrySleep.
 */
#include "anki/ac_transport.h"

#include <time.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

namespace Anki {

namespace {

std::mutex& sleepMutex() {
  static std::mutex m;
  return m;
}

RetrySleep& installedSleep() {
  static RetrySleep sleep;
  return sleep;
}

// Copies the function under the lock but calls it after release, so a long pause never blocks
// setRetrySleep or another thread's pause.
void pause(int milliseconds) {
  RetrySleep sleep;
  {
    std::lock_guard lock(sleepMutex());
    sleep = installedSleep();
  }
  if (sleep)
    sleep(milliseconds);
  else
    sleepMilliseconds(milliseconds);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

}  // namespace

// The comparison is exact apart from ASCII case, so a bracketed "[::1]" is not accepted.
bool isLoopbackHost(std::string const& host) {
  if (host.empty()) return false;
  std::string lower = host;
  for (char& c : lower) c = asciiLower(c);
  return lower == "127.0.0.1" || lower == "localhost" || lower == "::1";
}

std::size_t appendResponseBody(char* data, std::size_t size, std::size_t count, std::string* body) {
  std::size_t const n = size * count;
  // Subtracting avoids an overflowing sum, and the body never passes the bound because it grows
  // only here. With 10 bytes left, a chunk of 11 returns 0, which libcurl reports as
  // CURLE_WRITE_ERROR.
  if (n > kMaxAnswerBytes - body->size()) return 0;
  body->append(data, n);
  return n;
}

std::vector<LongOption> postLongOptions(int timeoutMs) {
  std::vector<LongOption> options = {
      {CURLOPT_POST, 1L},
      {CURLOPT_NOSIGNAL, 1L},
      {CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)},
      {CURLOPT_SSL_VERIFYPEER, 1L},
      {CURLOPT_SSL_VERIFYHOST, 2L},
  };
  // Zero or less leaves libcurl's own limits in force. Connecting gets at most 3 seconds of the
  // total: 10000 gives 3000, while 1500 stays 1500.
  if (timeoutMs > 0) {
    options.push_back({CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs)});
    options.push_back({CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs < 3000 ? timeoutMs : 3000)});
  }
  return options;
}

HttpResponse postJson(std::string const& url, std::string const& body, int timeoutMs) {
  HttpResponse response;
  Handle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    response.error = "Failed to initialize libcurl";
    return response;
  }
  // curl_slist_append returns the list's head, or null when it fails.
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  // If the second append fails, the list keeps its first header and is still freed by its owner
  // below.
  if (curl_slist* both = list ? curl_slist_append(list, "Accept: application/json") : nullptr) list = both;
  Headers headers(list, &curl_slist_free_all);
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer without copying, so the body must outlive the transfer; the
  // explicit size lets it contain zero bytes.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendResponseBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  // No proxy from http_proxy, ALL_PROXY or the like: a loopback peer only.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // An announced length past the bound fails before the body comes.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  for (LongOption const& o : postLongOptions(timeoutMs)) curl_easy_setopt(h, o.option, o.value);

  CURLcode const rc = curl_easy_perform(h);
  if (rc == CURLE_OK) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // An HTTP error status still counts as a completed transfer, so a 500 arrives here with an
    // empty error.
    response.status = static_cast<std::int32_t>(code);
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    response.error = "Request timed out";
  } else if (rc == CURLE_COULDNT_CONNECT) {
    response.error = "Could not connect to AnkiConnect";
  } else if (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED) {
    // The write callback refuses only past the bound.
    response.error = kAnswerTooLarge;
  } else {
    response.error = std::string("HTTP error: ") + curl_easy_strerror(rc);
  }
  return response;
}

bool isTransient(HttpResponse const& response) {
  // These are fragments of postJson's error texts, so rewording one there changes what is retried.
  // A failed libcurl setup and an oversized answer match none of them and are final.
  for (char const* text : {"timed out", "Could not connect", "HTTP error"})
    if (response.error.find(text) != std::string::npos) return true;
  return response.status >= 500;
}

HttpResponse postJsonWithRetry(std::string const& url, std::string const& body, int timeoutMs,
                               int maxRetries, int const* delaysMs, std::atomic<bool> const* cancel) {
  auto const cancelled = [cancel] { return cancel && cancel->load(); };
  HttpResponse response = postJson(url, body, timeoutMs);
  // A maxRetries of 2 allows three posts in all, and delaysMs, unless null, must hold maxRetries
  // entries. The flag is read on both sides of the pause, since a cancel does not cut the pause
  // short.
  for (int i = 0; i < maxRetries; ++i) {
    if (!isTransient(response) || cancelled()) break;
    if (delaysMs && delaysMs[i] > 0) pause(delaysMs[i]);
    if (cancelled()) break;
    response = postJson(url, body, timeoutMs);
  }
  return response;
}

void setRetrySleep(RetrySleep sleep) {
  std::lock_guard lock(sleepMutex());
  installedSleep() = std::move(sleep);
}

void sleepMilliseconds(int milliseconds) {
  // nanosleep needs the nanoseconds below one billion, hence the split: 1500 ms becomes 1 s and
  // 500000000 ns.
  timespec rest{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // namespace Anki
