// The AnkiConnect transport: one JSON POST per call on a fresh libcurl
// handle, a retrying form for transient failures, and the loopback test.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace Anki {

struct HttpResponse {
  std::int32_t status = 0;  // HTTP code of a completed transfer, else 0
  std::string body;         // every byte received, also after a failure
  std::string error;        // empty when the transfer completed
};

// True only for "127.0.0.1", "localhost" (any case) and "::1".
bool isLoopbackHost(std::string const& host);

// The most an AnkiConnect answer may hold; a longer one fails its request
// with kAnswerTooLarge instead of growing the host without bound.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
inline constexpr char kAnswerTooLarge[] = "AnkiConnect answer larger than 64 MiB";

// One POST, never through a proxy: AnkiConnect is on this machine, and the
// learner's notes must not go wherever a proxy variable points.
HttpResponse postJson(std::string const& url, std::string const& body, int timeoutMs);

// Repeats while the outcome is transient (a transport error of the
// connect, time-out or HTTP kind, or a status of 500 or more); delaysMs[i],
// when above 0, is the pause before attempt i + 2. Once `cancel` (when
// given) is set, no further attempt is made and the last response returns.
HttpResponse postJsonWithRetry(std::string const& url, std::string const& body, int timeoutMs,
                               int maxRetries, int const* delaysMs,
                               std::atomic<bool> const* cancel = nullptr);

bool isTransient(HttpResponse const& response);

// The write callback of postJson; it stops the transfer (answers 0) rather
// than let the body pass kMaxAnswerBytes.
std::size_t appendResponseBody(char* data, std::size_t size, std::size_t count, std::string* body);

// The numeric options postJson sets, in the order it sets them.
struct LongOption {
  CURLoption option;
  long value;
};
std::vector<LongOption> postLongOptions(int timeoutMs);

// The pause between attempts; tests install one that only records.
using RetrySleep = std::function<void(int milliseconds)>;
void setRetrySleep(RetrySleep sleep);  // an empty one restores the real sleep
void sleepMilliseconds(int milliseconds);  // goes on for the rest after a signal

}  // namespace Anki
