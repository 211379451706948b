// BaseDictCompiler: what every dictionary compiler shares, with the download
// and server-date requests its sources arrive through and the small text
// helpers of the compiler unit.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

class BaseDictCompiler {
 public:
  // Downloads url into target; target on success (also an existing target
  // kept without force), "" on failure or cancellation. Five attempts.
  static std::string downloadURL(std::string const& url, std::string const& target, bool force);
  // The server's file time in Unix seconds; -1 when it sends none, 0 when
  // the request fails.
  static long urlGetDatetime(std::string const& url);
  // Every ' and \ doubled.
  static std::string quoteEscape(std::string const& text);
};

// libcurl's write callback: fwrite into the stream, or discard without one.
size_t writeToFile(const void* data, size_t size, size_t count, FILE* stream);
// libcurl's transfer callback: non-zero aborts the transfer once an update
// is cancelled.
int cancelProgress(void* clientData, curl_off_t downloadTotal, curl_off_t downloaded,
                   curl_off_t uploadTotal, curl_off_t uploaded);
// Peer and host verification with the CA bundle the trust rules choose.
void applyTlsTrust(CURL* handle);

// ctime_r text of the local time, ending with "\n"; "" when it fails.
std::string formatTime(long seconds);
// The pieces between delimiters; a final delimiter gives no empty piece.
std::vector<std::string> splitString(std::string const& text, char delimiter);
// The whole file; throws corpus_file_open_error when it cannot be opened.
std::string readFile(std::string const& path);
// Sleeps, resuming after signals; returns at once for 0 or less.
void sleepMs(int milliseconds);

class corpus_file_open_error : public std::exception {
 public:
  corpus_file_open_error(const char* text, size_t length);
  explicit corpus_file_open_error(const char* text);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
