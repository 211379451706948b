/*
 * Stateless helpers that double quotes and backslashes, format a time, split strings, read whole
 * files, measure elapsed seconds and sleep. Only readFile raises an error of its own, using the
 * exception type whose constructors stand last.
 */
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dicts/base_dict_compiler.h"

std::string BaseDictCompiler::quoteEscape(std::string const& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out;
}

std::string formatTime(long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  char buffer[64] = {};  // ctime_r needs at least 26
  if (!ctime_r(&time, buffer)) return "";
  // The text keeps the newline that ctime_r puts at its end.
  return buffer;
}

std::vector<std::string> splitString(std::string const& text, char delimiter) {
  std::vector<std::string> segments;
  std::istringstream in(text);
  // With ',' as delimiter, "a,,b" gives "a", "" and "b", but "a," gives just "a", and empty text
  // gives no segments.
  std::string segment;
  while (std::getline(in, segment, delimiter)) segments.push_back(segment);
  return segments;
}

std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::string message = "could not open: '" + path + "'";
    throw corpus_file_open_error(message.data(), message.size());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long secondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

void sleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000L};
  // A signal ends nanosleep early with the unslept time written back to left, so the next round
  // sleeps only the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

corpus_file_open_error::corpus_file_open_error(const char* text, size_t length)
    : message_(text && length ? std::string(text, length) : std::string("Empty error")) {}

corpus_file_open_error::corpus_file_open_error(const char* text)
    : message_(text && *text ? std::string(text) : std::string("Empty error")) {}
