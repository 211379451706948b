// A throw-away certificate authority and a server certificate for 127.0.0.1
// and localhost, made with the openssl program in a test's temp folder.
#pragma once

#include <string>

#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace velra_test {

struct TestCa {
  std::string caCert;  // PEM of the authority: the bundle a client trusts
  ServerTls server;    // the server's certificate and key, signed by it
};

// Throws std::runtime_error when openssl fails.
TestCa makeTestCa(TempDir const& dir);

}  // namespace velra_test
