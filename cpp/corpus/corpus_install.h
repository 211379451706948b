// What installing a corpus file over the live one shares between the
// published-corpus fetch and the staged-corpus settling: the in-use probe,
// the waits, and the seams through which tests reach the rare paths.
#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace DictManagement::detail {

// Empty when no other connection holds `corpus` (or it does not exist, or it
// is no database at all, which must not block its replacement); otherwise the
// system's or SQLite's text saying why it is held.
std::string corpusInUse(const std::string& corpus);

struct CorpusInstallSeams {
  // Every wait of an install or a settle (resumed when a signal cuts it short).
  std::function<void(std::chrono::milliseconds)> sleep;
  // The rename of an install attempt.
  std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)> rename;
};

// The process-wide seams, set to the real sleep and rename.
CorpusInstallSeams& corpusInstallSeams();

// File steps of an install; each swallows its errors.
std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path);
void removeQuietly(const std::filesystem::path& path);
bool syncFile(const std::filesystem::path& path);
// Makes a rename in the file's folder durable.
void syncFolder(const std::filesystem::path& file);

}  // namespace DictManagement::detail
