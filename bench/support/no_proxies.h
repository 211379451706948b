// The loopback servers of the benchmarks must be reached directly: the proxy
// variables are unset for the rest of the process. As a member, it comes
// before the server's.
#pragma once

#include <cstdlib>

namespace velra_bench {

struct NoProxies {
  NoProxies() {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
  }
};

}  // namespace velra_bench
