// A small HTTP or HTTPS file server on 127.0.0.1 (Python's standard library),
// started by a test and stopped with it; bounded in connections and time.
#pragma once

#include <string>
#include <sys/types.h>

namespace velra_test {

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

 private:
  void stop();

  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace velra_test
