/*
 * Drives downloadURL and urlGetDatetime against a local HTTP server and checks the returned value,
 * the requests the server saw and the log lines. The fixture swaps the real wait between attempts
 * for a counter, so retries cost no time, and that counter can also raise the update's cancel
 * request. Cancel state belongs to DictManagement rather than to the fixture, so code that runs
 * several downloads in one test has to reset it between them.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corpus/download_wait.h"
#include "corpus/update_cancellation.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/scoped_env.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;
using velra_test::LocalHttpServer;
using velra_test::ScopedEnv;

namespace {

// Bytes of every value, NULs and line ends included, in no regular order.
std::string binaryBlob(size_t size) {
  std::string out(size, '\0');
  // The generator starts from a fixed value, so the same size gives the same bytes on each run.
  // The start must not be zero, because shifts and XORs of zero stay zero.
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return out;
}

// HEAD requests are left out, so the size of the result is the number of download attempts plus
// the redirects followed.
std::vector<std::string> gets(LocalHttpServer const& server) {
  std::vector<std::string> paths;
  for (auto const& r : server.requests())
    if (r.method == "GET") paths.push_back(r.path);
  return paths;
}

int count(std::vector<std::string> const& lines, std::string const& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  for (auto const& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  // Binding with port 0 lets the system choose a free port, and getsockname reads back which one.
  // The socket never listens and is closed again, so a connection to that port is refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

void setModified(fs::path const& file, long seconds) {
  // The file clock may count from another epoch than Unix time, so the seconds are converted
  // through from_sys.
  fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

// Members are built in the order they are declared: root and target take their paths from env, so
// env has to stay above them. The constructor body runs after all of them and can already use root
// and blob.
class Downloads : public ::testing::Test {
 protected:
  Downloads() : blob(binaryBlob(300'000)) {
    fs::create_directories(root);
    velra_test::writeFile(root / "blob.bin", blob);
    // The lambda holds this, so the destructor must put an empty function in its place; otherwise
    // a later download would call into a destroyed fixture.
    DictDownload::setWaitStep([this](int ms) {
      waitedMs += ms;
      if (cancelOnWait) DictManagement::cancelUpdate();
    });
  }
  ~Downloads() override { DictDownload::setWaitStep({}); }

  velra_test::NoProxyEnv noProxy;  // proxies would take the loopback requests elsewhere
  velra_test::SettingsEnv env;
  fs::path root = env.dir.path() / "www";
  std::string blob;
  std::string target = env.dir.file("target.bin");
  long waitedMs = 0;
  bool cancelOnWait = false;
  tinylog::Capture cap;
};

TEST_F(Downloads, Table) {
  struct Case {
    const char* name;
    std::string path;  // under the server; "file:" for a local file address
    bool existing;     // the target holds "old" before the call
    bool force;
    bool ok;
    int requests;      // GETs the server saw
    int retryLines;
  };
  // Ten redirects plus the final file make 11 requests. With eleven redirects the first request
  // and ten followed ones also make 11, and then the limit ends the attempt. The cut transfer
  // needs a second request, hence its one retry line.
  const Case cases[] = {
      {"no force keeps an existing target", "blob.bin", true, false, true, 0, 0},
      {"force replaces it", "blob.bin", true, true, true, 1, 0},
      {"missing target is made", "blob.bin", false, false, true, 1, 0},
      {"cut short, then whole", "_cut/blob.bin", false, true, true, 2, 1},
      {"ten redirects followed", "_redirect/10/blob.bin", false, true, true, 11, 0},
      {"eleven redirects refused", "_redirect/11/blob.bin", false, true, false, 11, 1},
      {"redirect to file: refused", "_goto?to=file:///etc/hostname", false, true, false, 1, 1},
      {"file: address refused", "file:", false, true, false, 0, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts with an empty request list, so the counts below belong to
    // this case alone.
    LocalHttpServer server(root.string());
    fs::remove(target);
    if (c.existing) velra_test::writeFile(target, "old");
    cancelOnWait = !c.ok;  // a failing case stops after its first attempt
    cap.clear();
    const std::string url =
        c.path == "file:" ? "file://" + (root / "blob.bin").string() : server.url(c.path);

    const std::string got = BaseDictCompiler::downloadURL(url, target, c.force);

    EXPECT_EQ(got, c.ok ? target : "");
    const auto paths = gets(server);
    EXPECT_EQ(static_cast<int>(paths.size()), c.requests);
    EXPECT_EQ(count(cap.texts(), "Retrying download... Attempt 1/5"), c.retryLines);
    if (c.ok) {
      EXPECT_EQ(velra_test::readFile(target), c.existing && !c.force ? "old" : blob);
    } else {
      // A failed call may leave something at the target; what is required is that it isn't the
      // complete blob.
      EXPECT_NE(velra_test::readFile(target), blob);
    }
    for (auto const& r : server.requests()) EXPECT_EQ(r.userAgent, "Mozilla/5.0...");
    // The next case starts without a pending request.
    DictManagement::takeUpdateCancelRequest();
    // Taking a pending request turns it into the cancelled flag, so the clear has to come second.
    // Clearing alone would leave the request pending and stop the next case before its first
    // attempt.
    DictManagement::clearUpdateCancelled();
  }
}

TEST_F(Downloads, EmptyTargetMakesNoRequest) {
  LocalHttpServer server(root.string());
  EXPECT_EQ(BaseDictCompiler::downloadURL(server.url("blob.bin"), "", true), "");
  EXPECT_TRUE(cap.contains("Target file for downloading is empty.\n"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Downloads, ExistingTargetLogsWhyItIsKept) {
  velra_test::writeFile(target, "old");
  // No server is started here: the existing file decides the result before the address matters.
  EXPECT_EQ(BaseDictCompiler::downloadURL("http://127.0.0.1:1/x", target, false), target);
  EXPECT_TRUE(cap.contains("Target file " + target +
                           " already exists and no force flag was specified\n"));
}

TEST_F(Downloads, AlwaysNotFoundTriesFiveTimesWaitingLongerEachTime) {
  LocalHttpServer server(root.string());
  const std::string url = server.url("_status/404");
  EXPECT_EQ(BaseDictCompiler::downloadURL(url, target, true), "");

  EXPECT_EQ(gets(server).size(), 5u);
  // The wait grows by 5000 ms with each failure and also follows the fifth one, so the sum has
  // five terms, 75,000 ms in all.
  EXPECT_EQ(waitedMs, 5000 + 10000 + 15000 + 20000 + 25000);
  std::vector<std::string> retries;
  for (auto const& t : cap.texts())
    if (t.rfind("Retrying", 0) == 0) retries.push_back(t);
  EXPECT_EQ(retries, (std::vector<std::string>{
                         "Retrying download... Attempt 1/5\n", "Retrying download... Attempt 2/5\n",
                         "Retrying download... Attempt 3/5\n", "Retrying download... Attempt 4/5\n",
                         "Retrying download... Attempt 5/5\n"}));
  EXPECT_EQ(count(cap.texts(), "HTTP Response Code: 404\n"), 5);
  // 22 is libcurl's code for an HTTP error status, so a 404 counts as a failed transfer and its
  // error page is not taken for the file.
  EXPECT_EQ(count(cap.texts(), "CURL error: 22 ("), 5);
  EXPECT_TRUE(cap.contains("Downloading " + url + " to " + target + "\n"));
}

TEST_F(Downloads, CancelBeforeTheFirstAttemptMakesNoRequest) {
  LocalHttpServer server(root.string());
  // The download itself doesn't clear a request made before it started; it finds it ahead of
  // attempt 1.
  DictManagement::cancelUpdate();
  const std::string url = server.url("blob.bin");
  EXPECT_EQ(BaseDictCompiler::downloadURL(url, target, true), "");
  EXPECT_TRUE(cap.contains("Download of " + url + " cancelled before attempt 1\n"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Downloads, CancelDuringTheFirstWaitEndsItAtOnce) {
  LocalHttpServer server(root.string());
  cancelOnWait = true;
  const std::string url = server.url("_status/503");
  EXPECT_EQ(BaseDictCompiler::downloadURL(url, target, true), "");
  // The wait is cut into 100 ms steps with a look at the cancel request between them. Without
  // that, the full 5000 ms of the first wait would be counted here.
  EXPECT_EQ(waitedMs, 100);  // one step, then the poll saw the request
  EXPECT_EQ(gets(server).size(), 1u);
  EXPECT_TRUE(cap.contains("Retrying download... Attempt 1/5\n"));
  EXPECT_TRUE(cap.contains("Download of " + url + " cancelled before attempt 2\n"));
}

TEST_F(Downloads, CancelDuringASlowTransferAbortsWithoutRetry) {
  LocalHttpServer server(root.string());
  // The transfer has to be still running when the other thread cancels after 300 ms, which is why
  // the slow address is used with small chunks.
  const std::string url = server.url("_slow/blob.bin?ms=20&chunk=512");
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DictManagement::cancelUpdate();
  });
  EXPECT_EQ(BaseDictCompiler::downloadURL(url, target, true), "");
  // Joining comes before the checks, because a std::thread destroyed while still joinable ends the
  // program.
  canceller.join();
  EXPECT_TRUE(cap.contains("Download of " + url + " aborted by cancel\n"));
  EXPECT_EQ(count(cap.texts(), "Retrying"), 0);
  EXPECT_EQ(gets(server).size(), 1u);
  EXPECT_TRUE(fs::exists(target));  // the partial target stays
  EXPECT_LT(fs::file_size(target), blob.size());
}

TEST_F(Downloads, ServerDates) {
  fs::create_directories(root / "sub");
  velra_test::writeFile(root / "sub" / "dated.bin", "x");
  setModified(root / "sub" / "dated.bin", 1'600'000'000);
  struct Case {
    const char* name;
    std::string path;  // empty: a closed port
    long expected;
  };
  // 0 means the question failed and -1 that the server answered without a date, so callers must
  // keep the two apart. A date on a 404 page is ignored and gives 0.
  const Case cases[] = {
      {"file time", "sub/dated.bin", 1'600'000'000},
      {"no Last-Modified", "_nolm/sub/dated.bin", -1},
      {"redirect gives the target's time", "_redirect/2/sub/dated.bin", 1'600'000'000},
      {"error page with a date", "_status/404?lm=1500000000", 0},
      {"status with a date", "_status/200?lm=1500000000", 1'500'000'000},
      {"closed port", "", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(root.string());
    const std::string url = c.path.empty()
                                ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"
                                : server.url(c.path);
    EXPECT_EQ(BaseDictCompiler::urlGetDatetime(url), c.expected);
    // Asking for a date must not fetch the body, not even behind a redirect.
    for (auto const& r : server.requests()) EXPECT_EQ(r.method, "HEAD") << r.path;
  }
}

TEST_F(Downloads, ServerDateAsksOnceWithHead) {
  velra_test::writeFile(root / "dated.bin", "x");
  setModified(root / "dated.bin", 1'234'567'890);
  LocalHttpServer server(root.string());
  EXPECT_EQ(BaseDictCompiler::urlGetDatetime(server.url("dated.bin")), 1'234'567'890);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "HEAD");
}

TEST_F(Downloads, ServerDateOverHttpsTrustsOnlyItsAuthority) {
  velra_test::writeFile(root / "dated.bin", "x");
  setModified(root / "dated.bin", 1'400'000'000);
  velra_test::TempDir caDir, otherDir;
  const auto ca = velra_test::makeTestCa(caDir);
  const auto other = velra_test::makeTestCa(otherDir);
  LocalHttpServer server(root.string(), ca.server);
  {
    ScopedEnv bundle("CURL_CA_BUNDLE", ca.caCert.c_str());
    EXPECT_EQ(BaseDictCompiler::urlGetDatetime(server.url("dated.bin")), 1'400'000'000);
    // Should the download fail, it ends at its first wait instead of going through the other
    // attempts.
    cancelOnWait = true;
    EXPECT_EQ(BaseDictCompiler::downloadURL(server.url("dated.bin"), target, true), target);
    EXPECT_EQ(velra_test::readFile(target), "x");
  }
  // The server's certificate comes from the first authority, so a client that accepts only the
  // second one must refuse the connection and report 0.
  ScopedEnv bundle("CURL_CA_BUNDLE", other.caCert.c_str());
  EXPECT_EQ(BaseDictCompiler::urlGetDatetime(server.url("dated.bin")), 0);
}

}  // namespace
