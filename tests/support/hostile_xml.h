// Hostile XML documents and the watch that proves a reader opened, fetched
// and printed nothing: an inotify watch on the local files the documents
// name, a silent listener on 127.0.0.1, and standard-error capture.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velra_test {

// A listening socket on 127.0.0.1 that never answers: a connection attempt
// shows as a pending connection.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string url(const std::string& path) const;
  bool contacted() const;

 private:
  int fd_;
  int port_ = 0;
};

// Watches one file for being opened or read.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool touched() const;

 private:
  int fd_;
};

// Everything written to standard error while run() runs.
std::string stderrOf(const std::function<void()>& run);

// Makes libxml2's process-wide parser defaults substitute entities and load
// and complete from external DTDs, as a careless host might.
void flipHostParserDefaults();

struct HostileDocument {
  std::string name;
  std::string text;
};

// The local files a hostile document names, their watches and the listener.
class HostileHarness {
 public:
  // leakText is the external entity's file; dtdText the external DTD, which
  // declares the entity `leaked`.
  explicit HostileHarness(const std::string& leakText = "LEAK",
                          const std::string& dtdText = "<!ENTITY leaked \"LEAK\">");
  HostileHarness(const HostileHarness&) = delete;
  HostileHarness& operator=(const HostileHarness&) = delete;

  // Variants of one document whose root element is `root`; body(ref) gives
  // the root's content with an entity reference `ref` where text goes.
  std::vector<HostileDocument> documents(
      const std::string& root, const std::function<std::string(const std::string&)>& body) const;

  // True when no file was opened and the listener was not contacted.
  bool untouched() const;
  const SilentListener& listener() const { return net_; }

 private:
  TempDir dir_;
  std::string leak_;
  std::string dtd_;
  std::unique_ptr<OpenWatch> leakWatch_;
  std::unique_ptr<OpenWatch> dtdWatch_;
  SilentListener net_;
};

// The whole check for a reader of outside XML: with the host's parser
// defaults flipped or not, each hostile document whose root is `root` and
// whose content body(ref) gives is handed to run(), which reads it and makes
// its own expectations; nothing may reach standard error (the log is kept
// off the console), each run ends within ten seconds, and afterwards no
// file was opened and no connection made.
void expectHostileDocumentsRefused(bool flipHostDefaults, const std::string& root,
                                   const std::function<std::string(const std::string&)>& body,
                                   const std::function<void(const std::string& text)>& run);

}  // namespace velra_test
