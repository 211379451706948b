// The floors of the download benchmarks: the system's sha256sum on a file,
// and one bare libcurl GET into a file with nothing else set.
#pragma once

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace velra_bench {

inline std::string sha256sum(const std::string& path) {
  const std::string command = "sha256sum -b '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[160] = {};
  if (pipe) {
    if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
    ::pclose(pipe);
  }
  return std::string(line).substr(0, 64);
}

inline size_t bareWrite(char* data, size_t size, size_t count, void* stream) {
  return std::fwrite(data, size, count, static_cast<FILE*>(stream));
}

inline bool bareGet(const std::string& url, const std::string& target) {
  CURL* handle = curl_easy_init();
  FILE* file = std::fopen(target.c_str(), "wb");
  if (!handle || !file) {
    if (handle) curl_easy_cleanup(handle);
    if (file) std::fclose(file);
    return false;
  }
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, bareWrite);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
  const bool ok = curl_easy_perform(handle) == CURLE_OK;
  std::fclose(file);
  curl_easy_cleanup(handle);
  return ok;
}

}  // namespace velra_bench
