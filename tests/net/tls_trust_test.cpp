/*
 * Checks which CA bundle setupTlsTrust and setupTlsTrustFrom pick for a curl handle, first through
 * the description they return and then through real transfers. The TlsTrust fixture clears two
 * environment variables and owns a temp folder in which tests lay out bundle files. TlsTransfer
 * builds on it with a test CA and a local HTTPS server, and its fetch applies the trust setup
 * before performing the request. The environment and the current folder belong to the whole
 * process, so each test must start from, or restore, a known state.
 */
#include "net/tls_trust.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "net/tls_bundle_places.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace fs = std::filesystem;

namespace {

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The deleter type is a plain function pointer, so the function itself has to be passed along with
// the handle.
Handle newHandle() { return Handle(curl_easy_init(), &curl_easy_cleanup); }

// Null removes the variable, which is a different case from setting it to an empty string; the
// table below uses both.
void setEnv(char const* name, char const* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

class TlsTrust : public ::testing::Test {
 protected:
  // There is no matching TearDown, so values set by an earlier test, or by the shell that started
  // the run, are removed here.
  void SetUp() override {
    unsetenv("CURL_CA_BUNDLE");
    unsetenv("VELRA_TLS_NO_DEV_FALLBACK");
  }

  // Creates the parent folders as needed and returns the full path. The content is no real
  // certificate, which is enough for tests that read only the description and make no transfer.
  std::string makeFile(std::string const& name) {
    fs::path p = dir_.path() / name;
    fs::create_directories(p.parent_path());
    velra_test::writeFile(p, "bundle");
    return p.string();
  }

  velra_test::TempDir dir_;
};

TEST_F(TlsTrust, NullHandle) {
  // A usable setting is present, so the result shows that the missing handle is reported ahead of
  // any bundle choice.
  setenv("CURL_CA_BUNDLE", "/some/ca.pem", 1);
  EXPECT_EQ(setupTlsTrust(nullptr, dir_.path().string()), "no-handle");
}

// Each form of the description, over bundle places inside the temp folder.
TEST_F(TlsTrust, Descriptions) {
  // The rows for the developer switch show that "1" and "1yes" turn the fallback off, while "0",
  // "yes" and an empty value leave it on.
  struct Case {
    char const* name;
    char const* caBundleEnv;  // null: unset
    char const* noDevEnv;     // null: unset
    bool resourcesGiven;
    bool resourcesBundle;
    bool system;
    bool developer;
    std::string expected;  // {res}, {sys} and {dev} stand for the paths
  };
  Case const cases[] = {
      {"env wins, unchecked", "/nowhere/ca.pem", nullptr, true, true, true, true,
       "CURL_CA_BUNDLE=/nowhere/ca.pem"},
      {"empty env ignored", "", nullptr, true, true, true, true, "{res}"},
      {"resources bundle", nullptr, nullptr, true, true, true, true, "{res}"},
      {"system, note dropped", nullptr, nullptr, true, false, true, true, "system {sys}"},
      {"nothing at all", nullptr, nullptr, false, false, false, false, "none"},
      {"nothing, with note", nullptr, nullptr, true, false, false, false, "none (no bundle at {res})"},
      {"developer", nullptr, nullptr, false, false, false, true, "dev fallback {dev}"},
      {"developer off", nullptr, "1", false, false, false, true, "none, dev fallbacks disabled"},
      {"developer off, note", nullptr, "1yes", true, false, false, true,
       "none, dev fallbacks disabled (no bundle at {res})"},
      {"dev switch 0", nullptr, "0", false, false, false, true, "dev fallback {dev}"},
      {"dev switch yes", nullptr, "yes", false, false, false, true, "dev fallback {dev}"},
      {"dev switch empty", nullptr, "", false, false, false, true, "dev fallback {dev}"},
  };
  std::string resources = (dir_.path() / "resources").string();
  fs::create_directories(resources);
  std::string resBundle = (fs::path(resources) / "ca-bundle.crt").string();
  std::string sys = (dir_.path() / "etc/system.pem").string();
  std::string dev = (dir_.path() / "msys/dev.crt").string();
  char const* const sysList[] = {sys.c_str()};
  char const* const devList[] = {dev.c_str()};
  TlsBundlePlaces const places{sysList, devList};

  for (auto const& c : cases) {
    // Every row starts with no bundle at all, then creates just those it asks for. Removing a file
    // that does not exist is no error, so the first pass works too.
    fs::remove(resBundle);
    fs::remove(sys);
    fs::remove(dev);
    if (c.resourcesBundle) makeFile("resources/ca-bundle.crt");
    if (c.system) makeFile("etc/system.pem");
    if (c.developer) makeFile("msys/dev.crt");
    setEnv("CURL_CA_BUNDLE", c.caBundleEnv);
    setEnv("VELRA_TLS_NO_DEV_FALLBACK", c.noDevEnv);

    std::string expected = c.expected;
    // All three marks are five characters long, hence the fixed length in replace. Only the first
    // occurrence is replaced, which is enough because no row repeats a mark.
    for (auto [mark, path] : {std::pair{"{res}", resBundle}, {"{sys}", sys}, {"{dev}", dev}})
      if (auto at = expected.find(mark); at != std::string::npos) expected.replace(at, 5, path);
    // A new handle for each row keeps options set by the previous row from carrying over.
    auto h = newHandle();
    EXPECT_EQ(setupTlsTrustFrom(h.get(), c.resourcesGiven ? resources : "", places), expected) << c.name;
  }
}

TEST_F(TlsTrust, FirstExistingSystemBundleWins) {
  std::string missing = (dir_.path() / "missing.pem").string();
  std::string second = makeFile("second.pem");
  std::string folder = (dir_.path() / "third").string();
  fs::create_directories(folder);  // anything the file system names counts
  // The first list yields second.pem: the missing path is passed over and the search stops before
  // the folder. The other list leaves second.pem out, so the folder is what remains.
  char const* const list[] = {missing.c_str(), second.c_str(), folder.c_str()};
  char const* const dirOnly[] = {missing.c_str(), folder.c_str()};
  auto h = newHandle();
  EXPECT_EQ(setupTlsTrustFrom(h.get(), "", {list, {}}), "system " + second);
  EXPECT_EQ(setupTlsTrustFrom(h.get(), "", {dirOnly, {}}), "system " + folder);
}

// The Windows developer paths are relative on Linux: files of those names
// under the current folder must not become trust anchors.
TEST_F(TlsTrust, RelativeDeveloperPathsAreSkipped) {
  auto const& developer = defaultTlsBundlePlaces().developer;
  ASSERT_EQ(developer.size(), 3u);
  // Being relative here, each path is joined below the temp folder rather than replacing it.
  for (char const* p : developer) makeFile(p);
  fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  // Shows that the file can be reached from the current folder; otherwise "none" could merely mean
  // that it was not found. The result is stored and asserted later because a failing ASSERT
  // returns at once and would leave the process in the temp folder.
  bool visible = fs::exists(developer[0]);
  auto h = newHandle();
  std::string description = setupTlsTrustFrom(h.get(), "", {{}, developer});
  fs::current_path(before);
  ASSERT_TRUE(visible);
  EXPECT_EQ(description, "none");
}

TEST_F(TlsTrust, SystemBundleOfThisMachine) {
  char const* debian = "/etc/ssl/certs/ca-certificates.crt";
  EXPECT_EQ(std::string(defaultTlsBundlePlaces().system[0]), debian);
  if (!fs::exists(debian)) GTEST_SKIP() << "no " << debian;
  auto h = newHandle();
  // The temp folder holds no ca-bundle.crt, so the choice moves on to the system bundle.
  EXPECT_EQ(setupTlsTrust(h.get(), dir_.path().string()), std::string("system ") + debian);
}

// curl may deliver the body in several pieces without a terminating zero, so each is appended by
// length. Returning any count other than size * n would make curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

struct Fetch {
  CURLcode code;
  std::string body;
  std::string trust;
};

// Real transfers against an HTTPS server on 127.0.0.1 whose certificate a
// test CA signed.
class TlsTransfer : public TlsTrust {
 protected:
  // The CA comes before the server, which needs the certificate it signed. The resources folder
  // stays empty, so a test that wants a bundle there has to copy one in.
  void SetUp() override {
    TlsTrust::SetUp();
    ca_ = velra_test::makeTestCa(dir_);
    fs::create_directories(dir_.path() / "www");
    velra_test::writeFile(dir_.path() / "www/hello.txt", "hello over TLS\n");
    server_ = std::make_unique<velra_test::LocalHttpServer>((dir_.path() / "www").string(), ca_.server);
    fs::create_directories(dir_.path() / "resources");
  }

  Fetch fetch(std::string const& resources, std::string const& host = "127.0.0.1",
              bool verificationOffBefore = false) {
    auto h = newHandle();
    std::string body;
    std::string url = "https://" + host + ":" + std::to_string(server_->port()) + "/hello.txt";
    curl_slist* resolve = curl_slist_append(
        nullptr, (host + ":" + std::to_string(server_->port()) + ":127.0.0.1").c_str());
    curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.get(), CURLOPT_RESOLVE, resolve);
    // The asterisk bypasses any proxy set in the environment, which could not reach this server.
    curl_easy_setopt(h.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &body);
    // Set ahead of setupTlsTrust on purpose, so that a refusal afterwards proves the call switched
    // verification back on.
    if (verificationOffBefore) {
      curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    }
    std::string trust = setupTlsTrust(h.get(), resources);
    CURLcode code = curl_easy_perform(h.get());
    curl_slist_free_all(resolve);
    return {code, body, trust};
  }

  std::string resources() const { return (dir_.path() / "resources").string(); }

  velra_test::TestCa ca_;
  // Declared after ca_ and therefore destroyed before it; the base class's temp folder goes last.
  std::unique_ptr<velra_test::LocalHttpServer> server_;
};

// With no variable set and no bundle in resources, nothing chosen here names the test CA.
TEST_F(TlsTransfer, RefusedUnderTheSystemBundle) {
  Fetch f = fetch(resources());
  EXPECT_EQ(f.code, CURLE_PEER_FAILED_VERIFICATION) << f.trust;
  // The certificate is refused during the handshake, before any HTTP data is exchanged.
  EXPECT_TRUE(f.body.empty());
  // Verification turned off by the caller beforehand is turned on again.
  Fetch off = fetch(resources(), "127.0.0.1", true);
  EXPECT_EQ(off.code, CURLE_PEER_FAILED_VERIFICATION) << off.trust;
}

TEST_F(TlsTransfer, VerifiedWithCurlCaBundle) {
  // Has to come after SetUp, which clears this variable.
  setenv("CURL_CA_BUNDLE", ca_.caCert.c_str(), 1);
  Fetch f = fetch(resources());
  EXPECT_EQ(f.trust, "CURL_CA_BUNDLE=" + ca_.caCert);
  EXPECT_EQ(f.code, CURLE_OK) << curl_easy_strerror(f.code);
  EXPECT_EQ(f.body, "hello over TLS\n");
}

TEST_F(TlsTransfer, VerifiedWithTheResourcesBundle) {
  fs::copy_file(ca_.caCert, fs::path(resources()) / "ca-bundle.crt");
  Fetch f = fetch(resources());
  EXPECT_EQ(f.trust, (fs::path(resources()) / "ca-bundle.crt").string());
  EXPECT_EQ(f.code, CURLE_OK) << curl_easy_strerror(f.code);
  EXPECT_EQ(f.body, "hello over TLS\n");
}

// The host name is checked too: a trusted certificate for another name fails.
TEST_F(TlsTransfer, HostNameIsVerified) {
  setenv("CURL_CA_BUNDLE", ca_.caCert.c_str(), 1);
  Fetch named = fetch(resources(), "localhost");
  EXPECT_EQ(named.code, CURLE_OK) << curl_easy_strerror(named.code);
  // The bundle and the server certificate are the same as for localhost, so only the name can
  // cause this failure.
  Fetch other = fetch(resources(), "other.test");
  EXPECT_EQ(other.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(other.code);
}

}  // namespace
