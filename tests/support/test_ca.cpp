/*
 * Builds a two-level certificate chain by running openssl three times: a self-signed authority, a
 * signing request for the server, then the server certificate signed with the authority's key. The
 * order matters because each later step reads files written by an earlier one, all under the given
 * folder.
 */
#include "support/test_ca.h"

#include <stdexcept>

#include "support/process.h"

namespace velra_test {

namespace {

// Puts the program name first, so args[1] is the subcommand and a failure reads like "openssl req
// failed".
void openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  if (runProgram(args) != 0) throw std::runtime_error("openssl " + args[1] + " failed");
}

}  // namespace

TestCa makeTestCa(TempDir const& dir) {
  TestCa ca{dir.file("test-ca.crt"), {dir.file("server.crt"), dir.file("server.key")}};
  std::string caKey = dir.file("test-ca.key");
  std::string csr = dir.file("server.csr");
  std::string ext = dir.file("server.ext");
  writeFile(ext,
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
            "basicConstraints=CA:FALSE\n"
            "extendedKeyUsage=serverAuth\n");
  // Shared by both keys; -nodes leaves them unencrypted, so openssl asks for no passphrase.
  std::vector<std::string> const ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

  std::vector<std::string> req = {"req", "-x509"};
  req.insert(req.end(), ecKey.begin(), ecKey.end());
  req.insert(req.end(), {"-keyout", caKey, "-out", ca.caCert, "-days", "2", "-subj", "/CN=Velra Test CA",
                         "-addext", "basicConstraints=critical,CA:TRUE",
                         "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  openssl(req);

  std::vector<std::string> serverReq = {"req", "-new"};
  serverReq.insert(serverReq.end(), ecKey.begin(), ecKey.end());
  serverReq.insert(serverReq.end(), {"-keyout", ca.server.keyFile, "-out", csr, "-subj", "/CN=127.0.0.1"});
  openssl(serverReq);

  // The alternative names come from ext, since the request carries only a subject.
  openssl({"x509", "-req", "-in", csr, "-CA", ca.caCert, "-CAkey", caKey, "-set_serial", "2", "-days", "2",
           "-out", ca.server.certFile, "-extfile", ext});
  return ca;
}

}  // namespace velra_test
