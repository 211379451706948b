/*
 * Turns on certificate checks for a curl handle and picks its CA bundle. The first match wins: the
 * environment variable, the resources folder, the system list, then the developer list. The
 * returned text names the choice for the caller. When nothing matches, the handle keeps the CA
 * setting it already had, with the checks still on.
 */
#include "net/tls_trust.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "net/tls_bundle_places.h"

namespace fs = std::filesystem;

namespace {

constexpr char const* kSystemBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

constexpr char const* kDeveloperBundles[] = {
    "C:/msys64/ucrt64/etc/ssl/certs/ca-bundle.crt",
    "C:/msys64/mingw64/etc/ssl/certs/ca-bundle.crt",
    "C:/msys64/usr/ssl/certs/ca-bundle.crt",
};

// Anything the file system can name counts; an unreadable status does not.
bool exists(fs::path const& p) {
  // With an error_code, a failed status query gives false instead of throwing, so the search moves
  // on to the next place.
  std::error_code ec;
  return fs::exists(p, ec);
}

std::optional<std::string> firstExisting(std::span<char const* const> paths) {
  for (char const* p : paths)
    if (exists(p)) return std::string(p);
  return std::nullopt;
}

// On Linux the Windows paths are relative: a file under the current folder
// must not become a trust anchor, so only absolute paths qualify.
std::optional<std::string> firstExistingAbsolute(std::span<char const* const> paths) {
  for (char const* p : paths)
    if (fs::path(p).is_absolute() && exists(p)) return std::string(p);
  return std::nullopt;
}

void useBundle(CURL* handle, std::string const& path) {
  // libcurl copies string options, so the path may be a local that dies when the caller returns.
  curl_easy_setopt(handle, CURLOPT_CAINFO, path.c_str());
}

char const* nonEmptyEnv(char const* name) {
  // A variable set to empty text counts as unset.
  char const* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

TlsBundlePlaces const& defaultTlsBundlePlaces() {
  static TlsBundlePlaces const places{kSystemBundles, kDeveloperBundles};
  return places;
}

std::string setupTlsTrustFrom(CURL* handle, std::string const& resourcesDir,
                              TlsBundlePlaces const& places) {
  if (!handle) return "no-handle";
  // Set before the search so that every return below leaves both checks on; 2 makes curl match the
  // host name against the certificate.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

  // Taken without an existence test, so a wrong path here does not fall through to the later
  // places.
  if (char const* env = nonEmptyEnv("CURL_CA_BUNDLE")) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, env);
    return std::string("CURL_CA_BUNDLE=") + env;
  }

  std::string note;
  if (!resourcesDir.empty()) {
    std::string candidate = (fs::path(resourcesDir) / "ca-bundle.crt").string();
    if (exists(candidate)) {
      useBundle(handle, candidate);
      return candidate;
    }
    // Shown only in the "none" results: with "res" as the folder on Linux, "none (no bundle at
    // res/ca-bundle.crt)".
    note = " (no bundle at " + candidate + ")";
  }

  if (auto system = firstExisting(places.system)) {
    useBundle(handle, *system);
    return "system " + *system;
  }

  char const* noDev = nonEmptyEnv("VELRA_TLS_NO_DEV_FALLBACK");
  // Only the first character counts: "1" and "10" disable the fallbacks, "0" and "true" do not.
  if (noDev && noDev[0] == '1') return "none, dev fallbacks disabled" + note;

  if (auto dev = firstExistingAbsolute(places.developer)) {
    useBundle(handle, *dev);
    return "dev fallback " + *dev;
  }
  return "none" + note;
}

std::string setupTlsTrust(CURL* handle, std::string const& resourcesDir) {
  return setupTlsTrustFrom(handle, resourcesDir, defaultTlsBundlePlaces());
}
