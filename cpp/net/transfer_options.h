// The options every libcurl transfer of the library carries besides its TLS
// trust: http and https only, for redirects too, at most 10 redirects, and
// no signals (the library runs on its callers' threads).
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

void applyStandardTransferOptions(CURL* handle);

// The standard options and a file download's bounds: an HTTP error fails
// the transfer, connecting gives up after a minute, and a transfer slower
// than a byte a second for three minutes is stalled; no overall limit, as
// a corpus or a release takes as long as the line needs.
void applyDownloadTransferOptions(CURL* handle);

// The standard options and a small document's bounds (a description, a
// manifest, a date): a minute to connect, two for the whole transfer, and
// a minute below a byte a second is stalled.
void applyDocumentTransferOptions(CURL* handle);

// One libcurl easy handle, released on every path; `handle` is null when
// libcurl could not make one.
struct CurlEasy {
  CURL* handle = curl_easy_init();
  CurlEasy() = default;
  ~CurlEasy() {
    if (handle) curl_easy_cleanup(handle);
  }
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;
};

// A small document kept in memory: an answer beyond `limit` bytes fails
// the transfer instead of growing without bound.
struct BoundedText {
  std::string text;
  std::size_t limit = 1 << 20;
};

// libcurl's write callback for a BoundedText.
size_t appendToBoundedText(char* data, size_t size, size_t count, void* boundedText);

// libcurl's write callback for an open FILE*: a short write fails the
// transfer.
size_t writeToCFile(char* data, size_t size, size_t count, void* file);
