/*
 * Asks a server for a flat JSON description of the latest release, compares its version with the
 * running one, and fetches the installer it points to. The description passes from curl into
 * bounded text, then a small parser, then the fields of UpdateInfo; its sha256 is what
 * downloadFile needs to accept the file. Downloads grow in a ".part" file beside the destination
 * and are renamed only after their checksum matches, so an interrupted one can be resumed by a
 * later call. Version comparison is shared by the check and by the pruning of old installers.
 * Failures are reported as text, in UpdateInfo::error or as downloadFile's result, where an empty
 * string means success.
 */
#include "update/update_checker.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "metrics/metrics.h"
#include "net/tls_trust.h"
#include "net/transfer_options.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"
#include "update/model_updater.h"

namespace fs = std::filesystem;

namespace Update {

namespace {

constexpr char kUserAgent[] = "VelraDesk-Updater/1.0";
// A description is a few hundred bytes; more than the bound fails the check.
constexpr std::size_t kDocumentLimitBytes = 1 << 20;

// --- the update description: a flat object, read as the publisher writes it

using Members = std::vector<std::pair<std::string, std::string>>;

// A fixed set rather than std::isspace, whose result depends on the locale and is undefined for
// negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skipSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && isSpace(text[at])) ++at;
}

std::string readJsonString(std::string_view text, std::size_t& at) {
  std::string out;
  if (at >= text.size() || text[at] != '"') return out;
  ++at;
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    // The text ends right after a backslash: keep the backslash itself, as there is no character
    // left for it to escape.
    if (at >= text.size()) {
      out += '\\';
      break;
    }
    const char e = text[at++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += e; break;  // also '"', '/', '\\'; \u and \b are not decoded
    }
  }
  return out;
}

// Returns the members in document order, numbers as their text. Malformed input stops the loop but
// keeps what was read before it, so a truncated document can still give members; callers must
// check for the fields they need.
Members readFlatJsonObject(std::string_view text) {
  Members members;
  std::size_t at = 0;
  skipSpace(text, at);
  if (at >= text.size() || text[at] != '{') return members;
  ++at;
  while (at < text.size()) {
    skipSpace(text, at);
    if (at >= text.size()) break;
    if (text[at] == '}') break;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    std::string key = readJsonString(text, at);
    // Covers an empty key and anything that is not a quoted string. readJsonString has not moved
    // in the latter case, so going on would loop forever.
    if (key.empty()) break;
    skipSpace(text, at);
    if (at >= text.size() || text[at] != ':') break;
    ++at;
    skipSpace(text, at);
    if (at >= text.size()) break;
    if (text[at] == '"') {
      members.emplace_back(std::move(key), readJsonString(text, at));
      continue;
    }
    // An unquoted value runs to the next comma or brace, or to the end of the text when neither
    // follows. The delimiter is left for the next turn of the loop.
    const std::size_t end = std::min(text.find_first_of(",}", at), text.size());
    std::string_view raw = text.substr(at, end - at);
    while (!raw.empty() && isSpace(raw.back())) raw.remove_suffix(1);
    // Only numbers are kept. For true, false or null no member is added, so findMember reports the
    // key as absent.
    if (!raw.empty() && ((raw[0] >= '0' && raw[0] <= '9') || raw[0] == '-')) members.emplace_back(std::move(key), raw);
    at = end;
  }
  return members;
}

// The first of duplicate keys wins, and a missing key gives an empty string. The result refers
// into `members` or to the static, so copy it if it must outlive `members`.
const std::string& findMember(const Members& members, const std::string& key) {
  static const std::string kEmpty;
  for (const auto& [k, v] : members)
    if (k == key) return v;
  return kEmpty;
}

// Stops at the first non-digit: "12.5" gives 12. Empty text, a minus sign or a value too large for
// 64 bits gives 0, so 0 also stands for "unknown".
std::uint64_t leadingUnsigned(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end != text.data() ? value : 0;
}

// Each part counts by its leading number: "1.4-rc2.x" becomes {1, 4, 0}. A part that overflows 32
// bits is 0 as well.
std::vector<std::int32_t> versionParts(const std::string& version) {
  std::vector<std::int32_t> parts;
  std::istringstream in(version);
  std::string part;
  while (std::getline(in, part, '.')) {
    std::int32_t value = 0;
    const char* begin = part.data();
    const char* end = part.data() + part.size();
    // from_chars takes a leading minus but no plus, as the conversion should.
    const auto [stop, ec] = std::from_chars(begin, end, value);
    parts.push_back(ec == std::errc() && stop != begin ? value : 0);
  }
  return parts;
}

// --- transfers ----------------------------------------------------------------

int transferAborted(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A null flag means the transfer cannot be cancelled. Any nonzero return makes curl stop with
  // CURLE_ABORTED_BY_CALLBACK.
  const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
  return flag && flag->load() ? 1 : 0;
}

std::string transferErrorText(const char* buffer, CURLcode code) {
  return buffer[0] ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

// Borrowed pointers plus the size of the part file when the transfer began. What they point at
// must live until curl_easy_perform returns.
struct DownloadProgress {
  const std::function<void(int)>* progress;
  const std::atomic<bool>* cancel;
  std::int64_t offset;
};

int reportDownloadProgress(void* data, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* p = static_cast<DownloadProgress*>(data);
  if (p->cancel && p->cancel->load()) return 1;
  if (!p->progress || !*p->progress) return 0;
  // -1 tells the listener that the total is not known. On a resumed transfer curl counts only the
  // new bytes, so the offset is added to both sides: with 600 bytes on disk and 150 of the
  // remaining 400 received, 750 * 100 / 1000 gives 75.
  int percent = -1;
  if (total > 0 && total + p->offset > 0)
    percent = static_cast<int>((static_cast<std::int64_t>(received) + p->offset) * 100 /
                               (static_cast<std::int64_t>(total) + p->offset));
  (*p->progress)(percent);
  return 0;
}

// -1 for a missing or unreadable file, which keeps it apart from an empty one at 0.
std::int64_t partSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Call only once `part` has been verified. Both paths share a folder, so the rename stays within
// one file system. Returns an empty string on success.
std::string moveIntoPlace(const std::string& part, const std::string& destPath) {
  std::error_code ec;
  if (!fs::exists(part, ec) || ec) return "The download did not match the published checksum.";
  // A rename over the old file: it stays until the new one is in place.
  fs::rename(part, destPath, ec);
  if (ec) return "Could not move the verified download into place: " + ec.message();
  return {};
}

enum class Attempt { Done, Restart };

}  // namespace

UpdateInfo checkForUpdate(const std::string& currentVersion, const std::string& url,
                          const std::atomic<bool>* cancel) {
  VELRA_TIMED();
  UpdateInfo info;
  CurlEasy curl;
  if (!curl.handle) {
    info.error = "Failed to initialize libcurl";
    return info;
  }
  const std::string trust = setupTlsTrust(curl.handle, Settings::getResourcesDir());
  VLOG_DEBUG("Update check TLS trust: {}\n", trust);
  // Zeroed so that transferErrorText can tell whether curl wrote a message; if not, it falls back
  // to the generic text for the code.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  BoundedText body{{}, kDocumentLimitBytes};
  curl_easy_setopt(curl.handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, appendToBoundedText);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &body);
  applyDocumentTransferOptions(curl.handle);
  // curl calls the transfer callback only when NOPROGRESS is 0; without this line `cancel` would
  // have no effect.
  curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, transferAborted);
  curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, cancel);
  curl_easy_setopt(curl.handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // This sets the lowest version accepted; newer TLS versions may still be negotiated.
  curl_easy_setopt(curl.handle, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(curl.handle, CURLOPT_USERAGENT, kUserAgent);

  const CURLcode result = curl_easy_perform(curl.handle);
  // A cancelled check also ends here and is reported through the general "HTTP error" branch.
  if (result != CURLE_OK) {
    if (result == CURLE_OPERATION_TIMEDOUT)
      info.error = "Update check timed out";
    else if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT)
      info.error = "Could not reach update server";
    else
      info.error = "HTTP error: " + transferErrorText(errorBuffer, result);
    VLOG_DEBUG("Update check failed: {}\n", info.error);
    return info;
  }
  long status = 0;
  curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    info.error = "Update server returned HTTP " + std::to_string(status);
    VLOG_DEBUG("Update check failed: {}\n", info.error);
    return info;
  }
  const Members members = readFlatJsonObject(body.text);
  if (members.empty()) {
    info.error = "Failed to parse update response";
    VLOG_DEBUG("Update check: {}\n", info.error);
    return info;
  }
  // Absent fields stay empty and only the version is required. An empty sha256 passes this check,
  // but downloadFile then refuses the download. min_version is handed on without being compared.
  info.version = findMember(members, "version");
  info.url = findMember(members, "url");
  info.sha256 = findMember(members, "sha256");
  info.release_notes = findMember(members, "release_notes");
  info.min_version = findMember(members, "min_version");
  info.size_bytes = leadingUnsigned(findMember(members, "size_bytes"));
  if (info.version.empty()) {
    info.error = "No version field in update response";
    return info;
  }
  info.available = isNewerVersion(currentVersion, info.version);
  VLOG_INFO("Update check: current={} latest={} available={}\n", currentVersion, info.version,
            info.available ? "yes" : "no");
  return info;
}

// True when `b` is newer than `a`; equal versions give false. Parts compare as numbers, so 1.10 is
// newer than 1.9, and the shorter list is padded with zeros, so 1.2 equals 1.2.0.
bool isNewerVersion(const std::string& a, const std::string& b) {
  VELRA_TIMED();
  auto left = versionParts(a);
  auto right = versionParts(b);
  const std::size_t n = std::max(left.size(), right.size());
  left.resize(n, 0);
  right.resize(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (left[i] != right[i]) return right[i] > left[i];
  return false;
}

int checkOutcome(bool first, bool second, bool third) {
  VELRA_TIMED_AS("checkOutcome");
  // Indexed by first * 4 + second * 2 + third.
  static constexpr int kOutcomes[8] = {3, 0, 3, 3, 1, 0, 2, 2};
  // For example, first and third set without second gives index 4 + 0 + 1 = 5, hence 0. Once
  // `second` is set, `third` makes no difference: the result is 2 with `first` and 3 without.
  return kOutcomes[(first ? 4 : 0) + (second ? 2 : 0) + (third ? 1 : 0)];
}

// The success line is looked for first, so a log holding both phrases gives 0. `flag` matters only
// when neither phrase is present.
int judgeInstallLog(std::string_view log, bool flag) {
  VELRA_TIMED_AS("judgeInstallLog");
  if (log.find("Installation process succeeded.") != std::string_view::npos) return 0;
  if (log.find("Log closed.") != std::string_view::npos) return 1;
  return flag ? 2 : 1;
}

std::string downloadFile(const std::string& url, const std::string& destPath, const std::string& expectedSha256,
                         const std::function<void(int)>& progress, const std::atomic<bool>* cancel) {
  VELRA_TIMED();
  // An installer that cannot be checked is never put where the host runs it.
  if (expectedSha256.empty()) return "The download has no published checksum to check it against.";
  std::error_code ec;
  const fs::path dest(destPath);
  // The error is not examined here: if the folder is missing, opening the part file below fails
  // and reports it.
  if (dest.has_parent_path()) fs::create_directories(dest.parent_path(), ec);
  const std::string part = destPath + ".part";
  std::int64_t offset = partSize(part);
  if (offset > 0) {
    VLOG_INFO("Resuming {} from {} bytes\n", part, offset);
  } else {
    offset = 0;
  }
  // The first pass may resume; a second pass happens only after a failed resume and starts from
  // zero. With offset 0 every outcome returns, so there are at most two downloads.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Appending puts the new bytes after those already held, while "wb" empties any old part file.
    FILE* file = std::fopen(part.c_str(), offset > 0 ? "ab" : "wb");
    if (!file) return "Cannot write to " + part;
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    bool closed = false;
    {
      CurlEasy curl;
      if (curl.handle) {
        const std::string trust = setupTlsTrust(curl.handle, Settings::getResourcesDir());
        VLOG_DEBUG("Update check TLS trust: {}\n", trust);
        DownloadProgress context{&progress, cancel, offset};
        curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
        applyDownloadTransferOptions(curl.handle);
        if (offset > 0) curl_easy_setopt(curl.handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, writeToCFile);
        curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, reportDownloadProgress);
        curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, &context);
        curl_easy_setopt(curl.handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl.handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl.handle, CURLOPT_USERAGENT, kUserAgent);
        result = curl_easy_perform(curl.handle);
        curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
      }
      // Closes the file even when curl could not be set up. It must come before the checksum,
      // since buffered bytes reach the file only now and a full disk may show up only here.
      closed = std::fclose(file) == 0;
    }
    // The part file is left in place, so the next call can resume from it.
    if (result == CURLE_ABORTED_BY_CALLBACK) return "Download cancelled.";
    // The server would not continue from the offset. Status 416 is also the answer when the part
    // file is already complete and nothing remains to send, so its checksum is tried before it is
    // thrown away.
    if (offset > 0 && (result == CURLE_RANGE_ERROR || status == 416)) {
      if (status == 416 && verifyFileSha256(part, expectedSha256)) return moveIntoPlace(part, destPath);
      VLOG_INFO("Cannot resume {} (HTTP {}); downloading it again from the start\n", part, status);
      removeQuietly(part);
      offset = 0;
      continue;
    }
    if (result != CURLE_OK) {
      // Whatever arrived is kept for a later resume; only an empty part file is cleared away.
      if (partSize(part) <= 0) removeQuietly(part);
      return std::string("Download failed: ") + curl_easy_strerror(result);
    }
    if (!closed) {
      removeQuietly(part);
      return "Cannot finish writing " + part;
    }
    // The checksum covers the whole file, including bytes from an earlier run. If those came from
    // a different release, the resumed file fails here and is fetched again in full.
    if (verifyFileSha256(part, expectedSha256)) return moveIntoPlace(part, destPath);
    removeQuietly(part);
    if (offset == 0) return "The download did not match the published checksum.";
    VLOG_INFO("{} did not verify after resuming; downloading it again from the start\n", part);
    offset = 0;
  }
  return "The download did not match the published checksum.";
}

std::string downloadFile(const std::string& url, const std::string& destPath, const std::string& expectedSha256,
                         const std::function<void(int)>& progress) {
  return downloadFile(url, destPath, expectedSha256, progress, nullptr);
}

std::uint64_t pruneInstallerStaging(const std::string& stagingDir, const std::string& installerPrefix,
                                    const std::string& currentVersion) {
  VELRA_TIMED();
  std::error_code ec;
  if (stagingDir.empty() || !fs::is_directory(stagingDir, ec)) return 0;
  const auto isInstaller = [&](const std::string& name) {
    return name.rfind(installerPrefix, 0) == 0 && name.size() > 3 &&
           name.compare(name.size() - 4, 4, ".exe") == 0;
  };
  const auto keepByVersion = [&](const std::string& installer) {
    // The prefix and ".exe" may overlap in a short name; the length computed below would then wrap
    // around. Such a name is kept, as is one with nothing between prefix and suffix.
    if (installer.size() < installerPrefix.size() + 4) return true;
    const std::string version = installer.substr(installerPrefix.size(), installer.size() - installerPrefix.size() - 4);
    return version.empty() || isNewerVersion(currentVersion, version);
  };
  std::uint64_t freed = 0;
  fs::directory_iterator it(stagingDir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError)) continue;
    const std::string name = it->path().filename().string();
    bool keep;
    // Part files follow the rule of the installer they belong to, but one that belongs to no
    // installer is removed, whereas other unrelated files are kept.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
      const std::string stem = name.substr(0, name.size() - 5);
      keep = isInstaller(stem) && keepByVersion(stem);
    } else {
      keep = !isInstaller(name) || keepByVersion(name);
    }
    if (keep) continue;
    std::error_code sizeError, removeError;
    // The size has to be read before the removal. If it cannot be read, the file still goes but is
    // not counted.
    const auto size = fs::file_size(it->path(), sizeError);
    if (fs::remove(it->path(), removeError)) {
      if (!sizeError) freed += size;
      VLOG_INFO("Update staging: removed {}\n", name);
    }
  }
  return freed;
}

}  // namespace Update
