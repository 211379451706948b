/*
 * Sets the limits of libcurl transfers and receives their bodies. The download and the document
 * setter both apply the standard options first and then add their own time bounds. The two write
 * callbacks report how much they took, and libcurl fails a transfer when that differs from what it
 * delivered.
 */
#include "net/transfer_options.h"

#include <cstdio>

namespace {
constexpr char kAllowedProtocols[] = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kConnectSeconds = 60;
constexpr long kStalledSeconds = 180;
constexpr long kDocumentSeconds = 120;
constexpr long kDocumentStalledSeconds = 60;
}  // namespace

size_t appendToBoundedText(char* data, size_t size, size_t count, void* boundedText) {
  auto* sink = static_cast<BoundedText*>(boundedText);
  const size_t bytes = size * count;
  // A chunk that would cross the limit is refused whole: with a limit of 10 and 8 bytes held, 3
  // more return 0, while 2 more still fit.
  if (sink->text.size() + bytes > sink->limit) return 0;
  sink->text.append(data, bytes);
  return bytes;
}

size_t writeToCFile(char* data, size_t size, size_t count, void* file) {
  // fwrite counts items, not bytes; the two agree because libcurl passes a size of 1.
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

void applyStandardTransferOptions(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

void applyDownloadTransferOptions(CURL* handle) {
  applyStandardTransferOptions(handle);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
}

void applyDocumentTransferOptions(CURL* handle) {
  applyStandardTransferOptions(handle);
  // CURLOPT_FAILONERROR is not set here, so a 404 page arrives as an ordinary body and only the
  // response code tells.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kDocumentSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kDocumentStalledSeconds);
}
