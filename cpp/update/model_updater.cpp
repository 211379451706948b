/*
 * Brings a folder of model files to the version named by a JSON manifest. The manifest is fetched
 * and compared with the installed version; its files are then staged in a subfolder and checked
 * against their SHA-256 digests before any live file is touched. The swap renames staged files
 * into place and keeps backups, so a failure part-way can be undone. The version file is written
 * last, so a run cut short earlier is repeated next time.
 */
#include "update/model_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "files/replace_file.h"
#include "json/json_reader.h"
#include "metrics/metrics.h"
#include "net/tls_trust.h"
#include "net/transfer_options.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"
#include "update/sha256.h"

namespace Update {

namespace {

constexpr std::size_t kReadBufferBytes = 1 << 20;

// Closes the descriptor on every return path; a failed open leaves a negative value, which is
// skipped.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The digest of a whole regular file, or empty when it cannot all be read:
// a digest of the bytes that happened to be readable must never verify.
std::string fileDigestHex(const std::string& path) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return {};
  struct stat st {};
  // Asked of the open descriptor and not of the path, so the file checked is the one that is read,
  // even if the path is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  auto buffer = std::make_unique<unsigned char[]>(kReadBufferBytes);
  Sha256Hasher hasher;
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer.get(), kReadBufferBytes);
    if (got < 0) {
      // A signal interrupted the call before any data arrived, so the same read is simply
      // repeated.
      if (errno == EINTR) continue;
      return {};
    }
    if (got == 0) break;
    hasher.feed(buffer.get(), static_cast<std::size_t>(got));
  }
  const auto digest = hasher.finish();
  return digestToHex(digest.data(), digest.size());
}

namespace fs = std::filesystem;

constexpr std::size_t kManifestLimitBytes = 1 << 20;
constexpr char kVersionFile[] = "models_version.txt";

bool isFileUrl(const std::string& url) { return url.size() > 6 && url.rfind("file://", 0) == 0; }

bool isWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string fileUrlToPath(const std::string& url) {
  std::string rest = url.substr(7);
  const bool drive = rest.size() > 2 && rest[0] == '/' &&
                     ((rest[1] >= 'A' && rest[1] <= 'Z') || (rest[1] >= 'a' && rest[1] <= 'z')) && rest[2] == ':';
  if (drive) rest.erase(0, 1);
  return rest;
}

size_t writeToStream(char* data, size_t size, size_t count, void* out) {
  auto* stream = static_cast<std::ofstream*>(out);
  stream->write(data, static_cast<std::streamsize>(size * count));
  // A count other than the one offered makes libcurl abort the transfer, so a full disk ends the
  // download early.
  return stream->good() ? size * count : 0;
}

void setCommonOptions(CURL* handle, const std::string& url) {
  setupTlsTrust(handle, Settings::getResourcesDir());
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
}

bool fetchText(const std::string& url, std::string& out) {
  if (isFileUrl(url)) {
    std::ifstream in(fileUrlToPath(url), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A local file is read whole before its size is judged, so `out` can hold text even when the
    // result is false.
    return !in.bad() && out.size() <= kManifestLimitBytes;
  }
  CurlEasy curl;
  if (!curl.handle) return false;
  setCommonOptions(curl.handle, url);
  applyDocumentTransferOptions(curl.handle);
  // Without this, the body of a 404 page would be returned as the manifest text.
  curl_easy_setopt(curl.handle, CURLOPT_FAILONERROR, 1L);
  BoundedText body{{}, kManifestLimitBytes};
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, appendToBoundedText);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl.handle) != CURLE_OK) return false;
  out = std::move(body.text);
  return true;
}

// One staged file: copied from a local file only when the manifest itself
// was local, else fetched over http or https.
bool stageFile(const ModelFile& file, const fs::path& target, bool localManifest) {
  std::error_code ec;
  if (isFileUrl(file.url)) {
    // A manifest from the web may not make the updater read files of this machine.
    if (!localManifest) return false;
    fs::copy_file(fileUrlToPath(file.url), target, fs::copy_options::overwrite_existing, ec);
    return !ec;
  }
  if (!isWebUrl(file.url)) return false;
  bool ok = false;
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    CurlEasy curl;
    if (!out || !curl.handle) return false;
    setCommonOptions(curl.handle, file.url);
    applyDownloadTransferOptions(curl.handle);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, writeToStream);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &out);
    ok = curl_easy_perform(curl.handle) == CURLE_OK;
    // Buffered bytes may reach the disk only at close, so success is judged after it. The
    // enclosing block also ends the stream before a failed target is removed.
    out.close();
    ok = ok && !out.fail();
  }
  if (!ok) fs::remove(target, ec);
  return ok;
}

void removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Through the shared writer: a reader never sees half a version file.
void writeVersionFile(const fs::path& folder, const std::string& version) {
  Files::replaceFile((folder / kVersionFile).string(), version + "\n", 0644);
}

// The name is joined to the models folder, so it must be one plain component. ".." is refused
// anywhere, even in "a..b", and a NUL would cut the path short in system calls.
bool safeFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// Names the updater uses itself, or that name the folder rather than a file:
// a model under one of them would be overwritten or would swap the folder.
bool reservedFileName(const std::string& name) {
  return name == "." || name == ".staging" || name == kVersionFile;
}

// A name listed twice would swap twice, the second swap removing the first
// one's backup; a name that is another's backup would be deleted by its swap.
bool namesClash(const std::vector<ModelFile>& files) {
  // All names are collected before the backup test, so "a.bin" and "a.bin.old" clash in either
  // order.
  std::set<std::string> names;
  for (const auto& file : files)
    if (!names.insert(file.name).second) return true;
  for (const auto& file : files)
    if (names.count(file.name + ".old")) return true;
  return false;
}

// The swap of one file: the live file keeps its place until the staged one
// is renamed over it; its previous version waits under ".old".
bool swapIn(const fs::path& live, const fs::path& staged) {
  const fs::path old = live.string() + ".old";
  std::error_code ec;
  // A backup left by an interrupted run would make create_hard_link fail.
  fs::remove(old, ec);
  bool linked = false;
  // A file installed for the first time gets no backup. The rollback in updateModels relies on
  // this to tell a new file from a replaced one.
  if (fs::exists(live, ec)) {
    // The hard link gives the old content a second name while the live name stays in use. Where
    // links are not supported, the rename below serves instead, and the live name is briefly
    // absent.
    fs::create_hard_link(live, old, ec);
    linked = !ec;
    if (!linked) {
      ec.clear();
      fs::rename(live, old, ec);
      if (ec) return false;
    }
  }
  fs::rename(staged, live, ec);
  // The undo depends on how the backup was made: a link is just dropped, while a moved file must
  // be renamed back. When there was no live file there is nothing to restore.
  if (ec) {
    std::error_code ignored;
    if (linked)
      fs::remove(old, ignored);  // live was never moved
    else if (fs::exists(old, ignored))
      fs::rename(old, live, ignored);
    return false;
  }
  return true;
}

}  // namespace

// One bad entry rejects the whole manifest, so an update never installs just the valid part of a
// list.
std::optional<ModelManifest> parseModelManifest(const std::string& text) {
  VELRA_TIMED();
  std::string body = text;
  // Strips a UTF-8 byte order mark so that the parser starts at the JSON itself.
  if (body.size() > 2 && body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
  const auto json = parseJson(body);
  if (!json || json->kind != JsonType::Object) return std::nullopt;
  const JsonValue& version = json->get("version");
  const JsonValue& files = json->get("files");
  if (version.kind != JsonType::String || version.asString().empty() || files.kind != JsonType::Array)
    return std::nullopt;
  ModelManifest manifest;
  manifest.version = version.asString();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const JsonValue& entry = files.at(i);
    if (entry.kind != JsonType::Object) return std::nullopt;
    ModelFile file{entry.get("name").asString(), entry.get("url").asString(), entry.get("sha256").asString()};
    for (char& c : file.sha256)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Requiring a digest here means that no file can reach the swap without one to check.
    if (file.url.empty() || file.sha256.empty() || !safeFileName(file.name) || reservedFileName(file.name))
      return std::nullopt;
    manifest.files.push_back(std::move(file));
  }
  if (manifest.files.empty() || namesClash(manifest.files)) return std::nullopt;
  return manifest;
}

std::string installedModelVersion(const std::string& modelsDir) {
  VELRA_TIMED();
  std::ifstream in(fs::path(modelsDir) / kVersionFile);
  // No version file gives an empty string. A manifest's version is never empty, so a first install
  // does not count as up to date.
  if (!in) return {};
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Returns 0 when there is nothing to do, 1 after an update, 2 for an unavailable or malformed
// manifest, 3 for a staging or download failure, 4 for a wrong digest and 5 for a failed swap.
// `message` is set on every return.
int updateModels(const std::string& manifestUrl, const std::string& modelsDir, std::string& message) {
  VELRA_TIMED();
  if (manifestUrl.empty()) {
    message = "Models are fixed at build time; install a newer build to change them.";
    return 0;
  }
  std::string text;
  if (!fetchText(manifestUrl, text)) {
    message = "Model manifest unavailable (" + manifestUrl + ")";
    return 2;
  }
  const auto manifest = parseModelManifest(text);
  if (!manifest) {
    message = "Model manifest is malformed";
    return 2;
  }
  const std::string installed = installedModelVersion(modelsDir);
  // Versions are compared for equality, not order: a manifest naming 1.2 replaces an installed
  // 1.3.
  if (installed == manifest->version) {
    message = "Models are up to date (" + installed + ")";
    return 0;
  }
  VLOG_INFO("Model update: '{}' -> '{}'\n", installed.empty() ? "<none>" : installed, manifest->version);

  const fs::path folder(modelsDir);
  // Staging sits inside the models folder because rename cannot cross file systems.
  const fs::path staging = folder / ".staging";
  // Clears what an interrupted run may have left behind.
  removeTree(staging);
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec || !fs::is_directory(staging, ec)) {
    message = "Cannot create staging directory";
    return 3;
  }
  const bool localManifest = isFileUrl(manifestUrl);
  // Every file is staged and verified before the first swap, so a failure in this loop leaves the
  // live models unchanged.
  for (const auto& file : manifest->files) {
    VLOG_INFO("Model update: downloading {}\n", file.name);
    const fs::path target = staging / file.name;
    if (!stageFile(file, target, localManifest)) {
      message = "Download failed: " + file.name;
      removeTree(staging);
      return 3;
    }
    if (!verifyFileSha256(target.string(), file.sha256)) {
      message = "Checksum mismatch: " + file.name;
      removeTree(staging);
      return 4;
    }
  }

  std::vector<fs::path> swapped;
  for (const auto& file : manifest->files) {
    const fs::path live = folder / file.name;
    // swapIn undoes its own failure, so only files already listed in `swapped` need rolling back.
    // If the third of three files fails, the first two are restored here: one with a backup gets
    // it back, one without was new and is deleted.
    if (!swapIn(live, staging / file.name)) {
      for (const auto& done : swapped) {
        std::error_code ignored;
        const fs::path old = done.string() + ".old";
        if (fs::exists(old, ignored))
          fs::rename(old, done, ignored);  // over the new file
        else
          fs::remove(done, ignored);
      }
      removeTree(staging);
      message = "File swap failed — previous models restored";
      return 5;
    }
    swapped.push_back(live);
  }
  // Backups may go only once all swaps have succeeded, because the rollback above depends on them.
  for (const auto& file : manifest->files) {
    std::error_code ignored;
    fs::remove(folder / (file.name + ".old"), ignored);
  }
  removeTree(staging);
  // If this ran before the swaps, a crash between the two would make old files pass for the new
  // version, and the next run would skip them.
  writeVersionFile(folder, manifest->version);
  message = "Models updated to " + manifest->version;
  VLOG_INFO("Model update: complete ({})\n", manifest->version);
  return 1;
}

bool verifyFileSha256(const std::string& path, const std::string& expectedHex) {
  const std::string actual = fileDigestHex(path);
  // An unreadable file yields an empty digest and fails here, even against an empty expectation.
  if (actual.empty() || expectedHex.size() != actual.size()) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    char c = expectedHex[i];
    // Only the expected text is folded, so the comparison relies on digestToHex producing lower
    // case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != actual[i]) return false;
  }
  return true;
}

}  // namespace Update
