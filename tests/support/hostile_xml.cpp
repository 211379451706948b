/*
 * Gives a reader XML documents whose entities and DTDs lead to watched files and a local port, and
 * judges the reader by its side effects. expectHostileDocumentsRefused makes one HostileHarness,
 * passes its documents one after another to the caller's run() with standard error redirected to a
 * file, and asks the harness once at the end whether a watch or the listener noticed something.
 * The kernel collects that evidence from the moment the watches and the listening socket exist, so
 * the harness has to be built before the first document is read.
 */
#include "support/hostile_xml.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tinylog/tinylog.h"

namespace velra_test {

SilentListener::SilentListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, so bind picks a free port, and getsockname below is the way to learn
  // which one.
  bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The kernel completes connections into this queue without an accept() call, so a client's
  // attempt stays visible to contacted().
  listen(fd_, 8);
  socklen_t length = sizeof address;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { close(fd_); }

std::string SilentListener::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

bool SilentListener::contacted() const {
  pollfd p{fd_, POLLIN, 0};
  // The zero timeout makes this a check and not a wait; a queued connection makes the listening
  // socket readable, and poll leaves it in the queue.
  return poll(&p, 1, 0) > 0;
}

// Without IN_NONBLOCK the read in touched() would hang whenever no event had happened.
OpenWatch::OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
  inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
}

OpenWatch::~OpenWatch() { close(fd_); }

bool OpenWatch::touched() const {
  char buffer[4096];
  // With no event queued, read fails and returns -1, which gives false. Reading also takes the
  // events off the queue, so a later call reports only newer ones.
  return read(fd_, buffer, sizeof buffer) > 0;
}

std::string stderrOf(const std::function<void()>& run) {
  TempDir dir;
  const std::string file = dir.file("stderr");
  std::fflush(stderr);
  const int saved = dup(2);
  const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(target, 2);
  run();
  // Text still buffered has to go out while descriptor 2 points at the file, or it would miss the
  // capture.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(target);
  return readFile(file);
}

void flipHostParserDefaults() {
  xmlSubstituteEntitiesDefault(1);
  xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
}

HostileHarness::HostileHarness(const std::string& leakText, const std::string& dtdText)
    : leak_(dir_.file("leak.xml")), dtd_(dir_.file("leak.dtd")) {
  // Both files are written before the watches start, because writing opens them and would itself
  // count as a touch.
  writeFile(leak_, leakText);
  writeFile(dtd_, dtdText);
  leakWatch_ = std::make_unique<OpenWatch>(leak_);
  dtdWatch_ = std::make_unique<OpenWatch>(dtd_);
}

bool HostileHarness::untouched() const {
  return !leakWatch_->touched() && !dtdWatch_->touched() && !net_.contacted();
}

std::vector<HostileDocument> HostileHarness::documents(
    const std::string& root, const std::function<std::string(const std::string&)>& body) const {
  // Each entity holds ten of the one before, so i expands to 10^8 copies of the three-byte a,
  // about 300 MB.
  const std::string laughs =
      "<!ENTITY a \"lol\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">";
  // Here the growth comes without nesting: 20,000 references to 61,440 bytes expand to about 1.2
  // GB from a document of some 160 KB.
  const std::string big(60 * 1024, 'x');
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "&big;";
  const std::string file = "file://" + leak_;
  const std::string dtd = "file://" + dtd_;
  const std::string open = "<" + root + ">";
  const std::string close = "</" + root + ">";
  const std::string doctype = "<!DOCTYPE " + root;
  return {
      {"external entity (file)",
       doctype + " [<!ENTITY leak SYSTEM \"" + file + "\">]>" + open + body("&leak;") + close},
      {"external entity (network)", doctype + " [<!ENTITY leak SYSTEM \"" +
                                        net_.url("leak.xml") + "\">]>" + open + body("&leak;") +
                                        close},
      {"external parameter entity (file)",
       doctype + " [<!ENTITY % leak SYSTEM \"" + dtd + "\"> %leak;]>" + open + body("&leaked;") +
           close},
      {"external parameter entity (network)",
       doctype + " [<!ENTITY % leak SYSTEM \"" + net_.url("leak.dtd") + "\"> %leak;]>" + open +
           body("&leaked;") + close},
      {"external DTD (file)",
       doctype + " SYSTEM \"" + dtd + "\">" + open + body("&leaked;") + close},
      {"external DTD (network)", doctype + " PUBLIC \"-//LEAK//DTD//EN\" \"" +
                                     net_.url("leak.dtd") + "\">" + open + body("&leaked;") + close},
      {"billion laughs", doctype + " [" + laughs + "]>" + open + body("&i;") + close},
      {"quadratic blowup",
       doctype + " [<!ENTITY big \"" + big + "\">]>" + open + body(many) + close},
      {"undeclared entity", doctype + " [<!ENTITY known \"k\">]>" + open + body("&unknown;") + close},
  };
}

void expectHostileDocumentsRefused(bool flipHostDefaults, const std::string& root,
                                   const std::function<std::string(const std::string&)>& body,
                                   const std::function<void(const std::string& text)>& run) {
  tinylog::shutdown();  // log lines reach a capture only, so standard error shows libxml2 alone
  const HostileHarness harness;
  if (flipHostDefaults) flipHostParserDefaults();
  for (const auto& c : harness.documents(root, body)) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stderrOf([&] { run(c.text); }), "");
    // The time is compared after run() returns, so a slow run is reported but not cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  // Asked once for all the documents, so a failure here does not tell which of them caused it.
  EXPECT_TRUE(harness.untouched());
}

}  // namespace velra_test
