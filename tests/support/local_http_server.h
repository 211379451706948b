// A small HTTP or HTTPS file server on 127.0.0.1 (Python's standard library),
// started by a test and stopped with it; bounded in connections and time.
// Besides the files it answers the test routes that local_http_server.py
// lists (statuses, redirects, cut-short and slow bodies) and logs requests.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_dir.h"

namespace velra_test {

struct ServerRequest {
  std::string method;
  std::string path;  // as the request line gave it, query included
  std::string userAgent;
  std::string range;  // the Range header, empty when none was sent
};

struct ServerTls {
  std::string certFile;  // the server's chain, PEM
  std::string keyFile;
};

class LocalHttpServer {
 public:
  // Serves the files under `root`; with TLS when `tls` has a certificate.
  explicit LocalHttpServer(std::string const& root, ServerTls const& tls = {},
                           int maxConnections = 20, int lifetimeSeconds = 60);
  ~LocalHttpServer();
  LocalHttpServer(LocalHttpServer const&) = delete;
  LocalHttpServer& operator=(LocalHttpServer const&) = delete;

  int port() const { return port_; }
  // "http(s)://127.0.0.1:<port>/" followed by `path`.
  std::string url(std::string const& path) const;

  // The requests answered (or being answered) so far, in order.
  std::vector<ServerRequest> requests() const;

 private:
  void stop();

  TempDir logDir_;
  std::string logPath_;

  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
};

// "http://127.0.0.1:<port>/" followed by `path`, at the port of a server
// that has stopped: nothing answers there.
std::string stoppedServerUrl(std::string const& path);

}  // namespace velra_test
