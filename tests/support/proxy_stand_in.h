// A proxy stand-in: a fake AnkiConnect that every proxy variable of the
// environment names for the scope (no_proxy unset), so a test sees whether
// a request went to the proxy instead of its own peer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_anki_connect.h"
#include "support/scoped_env.h"

namespace velra_test {

class ProxyStandIn {
 public:
  ProxyStandIn();
  std::size_t requestCount() const { return proxy_.requestCount(); }

 private:
  FakeAnkiConnect proxy_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace velra_test
