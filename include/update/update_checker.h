// Update: whether a newer application build is published, the verified
// download of its installer, and the clean-up of the installer folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "velra_export.h"

namespace Update {

struct UpdateInfo {
  std::string version;
  std::string url;
  std::string sha256;
  std::string release_notes;
  std::string min_version;  // reported only
  std::uint64_t size_bytes = 0;
  bool available = false;
  std::string error;  // empty on success
};

// Fetches the update description at `url` and compares its version with
// `currentVersion`. `cancel` may be null.
VELRA_API UpdateInfo checkForUpdate(const std::string& currentVersion, const std::string& url,
                                    const std::atomic<bool>* cancel);

// True when version `b` is greater than `a`, compared part by part at ".".
VELRA_API bool isNewerVersion(const std::string& a, const std::string& b);

VELRA_API int checkOutcome(bool first, bool second, bool third);
VELRA_API int judgeInstallLog(std::string_view log, bool flag);

// Downloads `url` to `destPath` + ".part" (resuming what an earlier call
// left), checks it against `expectedSha256` and only then renames it over
// `destPath`. The empty text on success, else the reason in words.
VELRA_API std::string downloadFile(const std::string& url, const std::string& destPath,
                                   const std::string& expectedSha256, const std::function<void(int)>& progress,
                                   const std::atomic<bool>* cancel);
VELRA_API std::string downloadFile(const std::string& url, const std::string& destPath,
                                   const std::string& expectedSha256, const std::function<void(int)>& progress);

// Deletes partial downloads and installers "<prefix><version>.exe" that are
// not newer than `currentVersion`; returns the bytes freed.
VELRA_API std::uint64_t pruneInstallerStaging(const std::string& stagingDir, const std::string& installerPrefix,
                                              const std::string& currentVersion);

}  // namespace Update
