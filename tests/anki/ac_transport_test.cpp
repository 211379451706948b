/*
 * Checks how JSON requests are posted to AnkiConnect: the libcurl options, the bytes sent, how
 * failures are reported, and when a request is repeated. Most tests run against a local fake that
 * answers from a scripted list and records what it received, so attempts can be counted at the
 * receiving end. Pauses between attempts go through a replaceable hook, which lets tests compare
 * the requested delays. A response with status 0 carries an error text and means that no usable
 * HTTP answer came; an HTTP error status is an answer, with the error left empty.
 */
#include "anki/ac_transport.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_anki_connect.h"
#include "support/proxy_stand_in.h"
#include "support/recorded_sleep.h"

namespace {

using Anki::HttpResponse;
using velra_test::FakeAnkiConnect;
using velra_test::FakeReply;
using velra_test::RecordedSleep;

// The action name in this body is the key under which the tests script the fake's replies.
std::string const kFind = R"({"action":"findNotes","version":6,"params":{"query":"is:due"}})";

// The comparison ignores letter case but otherwise wants the exact name. Brackets around an IPv6
// address, a leading blank, a trailing dot or another 127.x address all make it false, so a caller
// has to strip a URL's brackets first.
TEST(AnkiTransport, LoopbackHosts) {
  struct Case {
    std::string host;
    bool loopback;
  };
  Case const cases[] = {{"127.0.0.1", true}, {"localhost", true}, {"LocalHost", true}, {"LOCALHOST", true},
                        {"::1", true},       {"", false},         {"[::1]", false},   {" 127.0.0.1", false},
                        {"127.0.0.2", false}, {"10.0.0.1", false}, {"localhost.", false}};
  for (auto const& c : cases) EXPECT_EQ(Anki::isLoopbackHost(c.host), c.loopback) << c.host;
}

// The connect limit is the smaller of the total limit and 3000 ms: 10000 gives 3000, while 1500
// stays 1500. A timeout of zero or below sets neither option.
TEST(AnkiTransport, TimeLimitOptions) {
  struct Case {
    int timeoutMs;
    long total, connect;  // -1: not set
  };
  Case const cases[] = {{10000, 10000, 3000}, {1500, 1500, 1500}, {3000, 3000, 3000}, {0, -1, -1}, {-5, -1, -1}};
  for (auto const& c : cases) {
    long total = -1, connect = -1;
    for (auto const& o : Anki::postLongOptions(c.timeoutMs)) {
      if (o.option == CURLOPT_TIMEOUT_MS) total = o.value;
      if (o.option == CURLOPT_CONNECTTIMEOUT_MS) connect = o.value;
    }
    EXPECT_EQ(total, c.total) << c.timeoutMs;
    EXPECT_EQ(connect, c.connect) << c.timeoutMs;
  }
  auto const options = Anki::postLongOptions(0);
  // Without a timeout only the five fixed options remain. The checks below go by position, so
  // reordering the list breaks them even if the options stay the same.
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[0].option, CURLOPT_POST);
  EXPECT_EQ(options[2].value, 6L);  // TLS 1.2
  EXPECT_EQ(options[4].value, 2L);  // host verification
}

TEST(AnkiTransport, PostsTheBodyWithItsHeaders) {
  FakeAnkiConnect fake;
  std::string body = kFind;
  // The explicit length is needed because a string built from a plain literal would stop at the
  // first NUL. Position 10 lies between the colon and the value of action, so this body is no
  // longer valid JSON; the answer's text is checked only for the plain kFind further down.
  body.insert(10, std::string("\0\0x", 3));
  HttpResponse r = Anki::postJson(fake.endpoint(), body, 5000);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.error, "");
  auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, body);  // NUL bytes included
  // The line break in front makes sure the match starts a header line and is not the tail of
  // another one.
  EXPECT_NE(requests[0].headers.find("\r\nContent-Type: application/json; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(requests[0].headers.find("\r\nAccept: application/json"), std::string::npos);
  // rfind with position 0 can only match at the start, so this tests a prefix: the request line
  // itself.
  EXPECT_EQ(requests[0].headers.rfind("POST / HTTP/1.1\r\n", 0), 0u);

  HttpResponse ok = Anki::postJson(fake.endpoint(), kFind, 5000);
  EXPECT_EQ(ok.body, R"({"result":[],"error":null})");
}

// Each way of failing gets its own text. Refused connections and timeouts have fixed messages;
// another transport failure, such as a dropped connection, is prefixed with HTTP error and
// followed by libcurl's own description. The 404 at the end is no transport failure: its status
// and body reach the caller.
TEST(AnkiTransport, Failures) {
  RecordedSleep sleep;
  FakeAnkiConnect fake;
  HttpResponse refused = Anki::postJson("http://127.0.0.1:" + std::to_string(velra_test::refusedPort()), kFind, 2000);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.error, "Could not connect to AnkiConnect");

  fake.script("findNotes", {FakeReply::drop()});
  HttpResponse dropped = Anki::postJson(fake.endpoint(), kFind, 2000);
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.error, "HTTP error: Server returned nothing (no headers, no data)");

  fake.script("findNotes", {FakeReply::hold()});
  HttpResponse held = Anki::postJson(fake.endpoint(), kFind, 500);
  EXPECT_EQ(held.status, 0);
  EXPECT_EQ(held.error, "Request timed out");

  fake.script("findNotes", {FakeReply::answer("not found", 404)});
  HttpResponse missing = Anki::postJsonWithRetry(fake.endpoint(), kFind, 2000, 2, nullptr);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error, "");
  EXPECT_EQ(missing.body, "not found");
  EXPECT_TRUE(sleep.pauses().empty());
}

// maxRetries counts the attempts after the first one, so 2 allows three requests. The caller gets
// the answer of the last attempt, which the differing bodies a, b and c make visible. A 503 or a
// dropped connection is repeated, a 4xx is not.
TEST(AnkiTransport, Retries) {
  // One entry per retry: 1000 ms before the second request, 3000 ms before the third. The function
  // gets a bare pointer without a length, so the array has to cover maxRetries entries.
  int const realDelays[] = {1000, 3000};
  // Zero or a negative delay still retries, but asks for no pause at all. A null pointer does the
  // same.
  int const noDelays[] = {0, -5};
  struct Case {
    char const* name;
    std::vector<FakeReply> replies;
    int maxRetries;
    int const* delays;
    std::size_t requests;
    int status;
    std::string body;
    std::vector<int> pauses;
  };
  auto busy = [](std::string b) { return FakeReply::answer(std::move(b), 503); };
  Case const cases[] = {
      {"503 three times", {busy("a"), busy("b"), busy("c")}, 2, realDelays, 3, 503, "c", {1000, 3000}},
      {"then success", {busy("a")}, 2, realDelays, 2, 200, R"({"result":[],"error":null})", {1000}},
      {"no retries", {busy("a"), busy("b")}, 0, realDelays, 1, 503, "a", {}},
      {"null delays", {busy("a"), busy("b"), busy("c")}, 2, nullptr, 3, 503, "c", {}},
      {"non-positive delays", {busy("a"), busy("b"), busy("c")}, 2, noDelays, 3, 503, "c", {}},
      {"dropped then answered", {FakeReply::drop()}, 2, realDelays, 2, 200, R"({"result":[],"error":null})", {1000}},
      {"4xx is final", {FakeReply::answer("x", 499)}, 2, realDelays, 1, 499, "x", {}},
  };
  for (auto const& c : cases) {
    RecordedSleep sleep;
    FakeAnkiConnect fake;
    // When the scripted replies are used up, the fake answers 200 with an empty result. The case
    // with a single 503 relies on this for its second request.
    fake.script("findNotes", c.replies);
    HttpResponse r = Anki::postJsonWithRetry(fake.endpoint(), kFind, 2000, c.maxRetries, c.delays);
    EXPECT_EQ(fake.requestCount(), c.requests) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    EXPECT_EQ(sleep.pauses(), c.pauses) << c.name;
  }
  // A refused connection is repeated too.
  RecordedSleep sleep;
  HttpResponse refused = Anki::postJsonWithRetry("http://127.0.0.1:" + std::to_string(velra_test::refusedPort()),
                                                 kFind, 2000, 2, realDelays);
  EXPECT_EQ(refused.error, "Could not connect to AnkiConnect");
  EXPECT_EQ(sleep.pauses(), (std::vector<int>{1000, 3000}));
}

// A desktop's proxy variables name a proxy; AnkiConnect's requests still go
// straight to it. A plain libcurl handle shows the variables take effect.
TEST(AnkiTransport, NeverThroughAProxy) {
  FakeAnkiConnect fake;
  velra_test::ProxyStandIn proxy;
  {
    CURL* plain = curl_easy_init();
    curl_easy_setopt(plain, CURLOPT_URL, fake.endpoint().c_str());
    curl_easy_setopt(plain, CURLOPT_POSTFIELDS, kFind.c_str());
    // The plus sign turns the lambda into a plain function pointer, which is needed because
    // curl_easy_setopt is variadic and does not convert the argument. Returning the full size
    // tells libcurl that the data was taken; a smaller number would abort the transfer.
    curl_easy_setopt(plain, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    curl_easy_setopt(plain, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_perform(plain);
    curl_easy_cleanup(plain);
  }
  // Proves that the proxy settings work on an ordinary handle. Without this, the direct requests
  // below would show nothing, so the test stops here if it fails.
  ASSERT_EQ(proxy.requestCount(), 1u);
  ASSERT_EQ(fake.requestCount(), 0u);

  RecordedSleep sleep;
  EXPECT_EQ(Anki::postJson(fake.endpoint(), kFind, 5000).status, 200);
  EXPECT_EQ(Anki::postJsonWithRetry(fake.endpoint(), kFind, 5000, 2, nullptr).status, 200);
  EXPECT_EQ(fake.requestCount(), 2u);
  EXPECT_EQ(proxy.requestCount(), 1u);  // the plain handle's only
}

// An answer may be as long as the bound, not longer, whether or not it
// announces its length.
TEST(AnkiTransport, AnswerBound) {
  struct Case {
    std::size_t bytes;
    bool announced;
    int status;
    std::string error;
  };
  Case const cases[] = {
      {Anki::kMaxAnswerBytes, true, 200, ""},
      {Anki::kMaxAnswerBytes + 1, true, 0, Anki::kAnswerTooLarge},
      {Anki::kMaxAnswerBytes + 1, false, 0, Anki::kAnswerTooLarge},
  };
  for (auto const& c : cases) {
    RecordedSleep sleep;
    FakeAnkiConnect fake;
    fake.script("findNotes", {FakeReply::large(c.bytes, c.announced)});
    HttpResponse r = Anki::postJsonWithRetry(fake.endpoint(), kFind, 20000, 2, nullptr);
    EXPECT_EQ(r.status, c.status) << c.bytes << " " << c.announced;
    EXPECT_EQ(r.error, c.error) << c.bytes << " " << c.announced;
    EXPECT_LE(r.body.size(), Anki::kMaxAnswerBytes);
    EXPECT_EQ(fake.requestCount(), 1u) << "an oversized answer is not asked again";
  }
}

// Once cancelled, the retrying POST makes no further attempt.
TEST(AnkiTransport, CancelEndsTheRetries) {
  int const delays[] = {1000, 3000};
  struct Case {
    char const* name;
    bool duringAttempt, duringPause;
    std::size_t requests;
    std::vector<int> pauses;
  };
  Case const cases[] = {
      {"never", false, false, 3, {1000, 3000}},
      {"during the first attempt", true, false, 1, {}},
      {"during the first pause", false, true, 1, {1000}},
  };
  for (auto const& c : cases) {
    std::atomic<bool> cancel{false};
    std::vector<int> pauses;
    // Stands in for the real pause, so the delays are noted without waiting, and cancels from
    // inside the pause where the case asks for it.
    Anki::setRetrySleep([&](int ms) {
      pauses.push_back(ms);
      if (c.duringPause) cancel = true;
    });
    FakeAnkiConnect fake;
    fake.onRequest([&](velra_test::FakeRequest const&) {
      if (c.duringAttempt) cancel = true;
    });
    fake.script("findNotes", {FakeReply::answer("", 503), FakeReply::answer("", 503), FakeReply::answer("", 503)});
    HttpResponse r = Anki::postJsonWithRetry(fake.endpoint(), kFind, 2000, 2, delays, &cancel);
    EXPECT_EQ(r.status, 503) << c.name;
    EXPECT_EQ(fake.requestCount(), c.requests) << c.name;
    EXPECT_EQ(pauses, c.pauses) << c.name;
    // Removes the lambda before this round ends, because it refers to the local pauses and cancel.
    Anki::setRetrySleep({});
  }
}

// With status 0 the error text decides: timeouts, refused connections and HTTP error texts may
// pass, but a libcurl that failed to initialise will not recover by asking again. With an HTTP
// status the text does not matter, and 500 is transient while 101, 200 and 404 are not.
TEST(AnkiTransport, TransientRule) {
  struct Case {
    HttpResponse response;
    bool transient;
  };
  Case const cases[] = {
      {{0, "", "Request timed out"}, true},      {{0, "", "Could not connect to AnkiConnect"}, true},
      {{0, "", "HTTP error: anything"}, true},    {{0, "", "Failed to initialize libcurl"}, false},
      {{500, "", ""}, true},                      {{200, "", ""}, false},
      {{404, "", ""}, false},                     {{101, "", ""}, false},
  };
  for (auto const& c : cases) EXPECT_EQ(Anki::isTransient(c.response), c.transient) << c.response.error;
}

// Does nothing, but has to be installed: the default action of SIGUSR1 ends the process, and an
// ignored signal would not interrupt a sleep.
extern "C" void noteSignal(int) {}

// A signal in the middle of a pause does not shorten it.
TEST(AnkiTransport, PauseOutlastsASignal) {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigaction(SIGUSR1, &action, nullptr);
  // Taken on the test's own thread, since inside the lambda pthread_self would name the helper
  // thread.
  pthread_t self = pthread_self();
  std::thread poke([self] {
    // The signal is meant to arrive about 20 ms into the 120 ms pause. A sleep that gave up when
    // interrupted would return then, about 100 ms too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(self, SIGUSR1);
  });
  auto const start = std::chrono::steady_clock::now();
  Anki::sleepMilliseconds(120);
  auto const elapsed = std::chrono::steady_clock::now() - start;
  poke.join();
  EXPECT_GE(elapsed, std::chrono::milliseconds(120));
}

}  // namespace
